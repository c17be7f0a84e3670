// The Convert command from the window, from the click to the closing message, against the bare conversion
// pass, on the same file: the regular 288 x 180 grid and a 1440 x 720 grid of a quarter of a degree. During
// a run the command lets the window handle its events, and moves the progress bar, at most once every
// 20 ms; the goal is at most 1.5 times the bare pass on the large grid. Both run in one program, offscreen
// unless a display is named; the replacement question and the closing message are answered through the
// window's interface.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../bench_support.h"
#include "FormMain.h"
#include "application.h"
#include "conversion_pass.h"
#include "grid_generator.h"
#include "message_boxes.h"

namespace {

// Answers every box at once: "&Yes" to the replacement question.
class AutomaticBoxes final : public varnolt::ui::MessageBoxes {
  public:
    void Error(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }
    varnolt::ui::ConfirmAnswer Confirm(QWidget*, const QString&) override {
        return varnolt::ui::ConfirmAnswer::Yes;
    }
    void Plain(QWidget*, const QString&) override {}
    std::vector<std::string> errors;
};

// The input of a benchmark by its argument: 0 the regular grid, 1 the 1440 x 720 grid (made on first use,
// beside the regular one).
const std::string& Input(std::int64_t which) {
    static const std::string large = [] {
        const std::string path = (varnolt::bench::TheFiles().dir / "large.epr").string();
        const varnolt::examples::GridShape shape =
            varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25);
        std::ofstream(path, std::ios::binary) << varnolt::examples::MakeGridText(shape);
        return path;
    }();
    return which == 0 ? varnolt::bench::TheFiles().input : large;
}

void BM_BarePass(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    const std::string& input = Input(state.range(0));
    varnolt::ConversionFlags flags;
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        // As the command does after "&Yes" to the replacement question.
        std::filesystem::remove(files.output);
        varnolt::RunConversionPass(input, files.output, varnolt::ConversionBounds::WholeWorld(), flags, {},
                                   quiet);
    }
}
BENCHMARK(BM_BarePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowConvert(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    const std::string& input = Input(state.range(0));
    TFormMain::Services services;
    auto boxes = std::make_unique<AutomaticBoxes>();
    AutomaticBoxes* answers = boxes.get();
    services.boxes = std::move(boxes);
    TFormMain form(std::move(services));
    form.show();
    QCoreApplication::processEvents();
    form.findChild<QLineEdit*>("EditInputFile")->setText(QString::fromStdString(input));
    form.findChild<QLineEdit*>("EditOutputFile")->setText(QString::fromStdString(files.output));
    auto* convert = form.findChild<QPushButton*>("ButtonConvert");
    for (auto _ : state) {
        convert->click();
    }
    if (!answers->errors.empty()) {
        state.SkipWithError(answers->errors.front().c_str());
    }
}
BENCHMARK(BM_WindowConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    varnolt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_WindowConvert/0", "BM_BarePass/0", "window command / bare pass, 288 x 180",
                        "no goal: the rounds of the start and the end weigh on a run of 3 ms");
    reporter.PrintRatio("BM_WindowConvert/1", "BM_BarePass/1", "window command / bare pass, 1440 x 720",
                        "goal: at most 1.5");
    benchmark::Shutdown();
    return 0;
}
