// The Convert command from the window against the bare conversion pass, on the same regular grid: the
// command processes pending window events 2160 times and repaints the progress bar, and
// should cost at most 3 times the bare pass. Both run in one program, offscreen unless a display is named;
// the replacement question and the closing message are answered through the window's interface.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtGlobal>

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

void BM_BarePass(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    varnolt::ConversionFlags flags;
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        // As the command does after "&Yes" to the replacement question.
        std::filesystem::remove(files.output);
        varnolt::RunConversionPass(files.input, files.output, varnolt::ConversionBounds::WholeWorld(), flags,
                                   {}, quiet);
    }
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond);

void BM_WindowConvert(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    TFormMain::Services services;
    auto boxes = std::make_unique<AutomaticBoxes>();
    AutomaticBoxes* answers = boxes.get();
    services.boxes = std::move(boxes);
    TFormMain form(std::move(services));
    form.show();
    QCoreApplication::processEvents();
    form.findChild<QLineEdit*>("EditInputFile")->setText(QString::fromStdString(files.input));
    form.findChild<QLineEdit*>("EditOutputFile")->setText(QString::fromStdString(files.output));
    auto* convert = form.findChild<QPushButton*>("ButtonConvert");
    for (auto _ : state) {
        convert->click();
    }
    if (!answers->errors.empty()) {
        state.SkipWithError(answers->errors.front().c_str());
    }
}
BENCHMARK(BM_WindowConvert)->Unit(benchmark::kMillisecond);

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
    reporter.PrintRatio("BM_WindowConvert", "BM_BarePass", "window command / bare pass", "goal: at most 3");
    benchmark::Shutdown();
    return 0;
}
