// The map of a grid, from choosing the file to the image (goal: within 100 ms for a 1440 x 720 grid of a
// quarter of a degree). BM_MapCore: the map core alone, reading the file (LoadMapGrid) and drawing it with
// its coastlines and a box (DrawMap) at 1440 x 720 pixels. BM_MapWindow: the Qt map window, offscreen
// unless a display is named, from the input field naming the file (as the Open dialog fills it) to the map
// painted in its window: the read on the session's thread, its result handed to the window's thread, and
// the paint of the title, the map at the window's size and the colour bar. Each round names the other of
// two copies of the file, so that every round reads one. Argument 0: the regular 288 x 180 grid; 1: the
// 1440 x 720 grid.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtGlobal>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "../bench_support.h"
#include "FormMain.h"
#include "FrmMap.h"
#include "application.h"
#include "coastline.h"
#include "grid_generator.h"
#include "map_canvas.h"
#include "map_drawing.h"
#include "map_grid.h"

namespace {

// Two copies of the grid of a benchmark's argument, made on first use beside the regular grid.
const std::pair<std::string, std::string>& Inputs(std::int64_t which) {
    static const auto make = [](const std::string& name, const varnolt::examples::GridShape& shape) {
        const std::string text = varnolt::examples::MakeGridText(shape);
        std::pair<std::string, std::string> paths{
            (varnolt::bench::TheFiles().dir / (name + "-a.epr")).string(),
            (varnolt::bench::TheFiles().dir / (name + "-b.epr")).string()};
        std::ofstream(paths.first, std::ios::binary) << text;
        std::ofstream(paths.second, std::ios::binary) << text;
        return paths;
    };
    static const auto regular = make("regular", varnolt::examples::GridShape{});
    static const auto large =
        make("large", varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25));
    return which == 0 ? regular : large;
}

void BM_MapCore(benchmark::State& state) {
    const std::string& input = Inputs(state.range(0)).first;
    varnolt::map::Coastlines();  // decoded once per program, before the first map
    for (auto _ : state) {
        const varnolt::map::MapLoad load = varnolt::map::LoadMapGrid(input);
        if (!load.grid) {
            state.SkipWithError(load.reason.c_str());
            break;
        }
        const varnolt::map::MapImage image = varnolt::map::DrawMap(
            *load.grid, 1440, 720, varnolt::map::Coastlines(), varnolt::map::BoundBox{-30, 60, -10, 50});
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_MapCore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapWindow(benchmark::State& state) {
    const auto& [first, second] = Inputs(state.range(0));
    TFormMain form;
    form.show();
    auto* input = form.findChild<QLineEdit*>("EditInputFile");
    input->setText(QString::fromStdString(first));
    form.findChild<QPushButton*>("ButtonMap")->click();
    TFrmMap* map = form.MapWindow();
    map->resize(1000, 600);
    TMapCanvas* canvas = map->Canvas();
    // Until the window shows the map of the file named.
    const auto shown = [&] {
        while (!canvas->HasMap()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        canvas->repaint();
    };
    shown();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        input->setText(QString::fromStdString(odd ? second : first));
        shown();
    }
    map->close();
    state.counters["map_pixels"] = canvas->MapRect().width() * canvas->MapRect().height();
}
BENCHMARK(BM_MapWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    varnolt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the map of the 1440 x 720 grid (BM_MapWindow/1) within 100 ms\n");
    benchmark::Shutdown();
    return 0;
}
