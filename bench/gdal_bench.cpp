// The TOMSGrid driver on a regular 288 x 180 grid file: GDALOpen and a RasterIO of the whole band, then
// the dataset closed, against our own conversion pass of the same file to a point table. Prints the ratio
// of the two at the end (goal: at most 2). GDAL is set up as its programs have it (every built-in driver,
// ours registered after them), so the open pays for the drivers tried before ours.
#include <benchmark/benchmark.h>
#include <gdal_priv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "conversion_pass.h"
#include "grid_generator.h"
#include "tomsgrid_driver.h"

namespace {

void BM_ConversionPass(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        varnolt::RunConversionPass(files.input, files.output, varnolt::ConversionBounds::WholeWorld(), {}, {},
                                   quiet);
    }
}
BENCHMARK(BM_ConversionPass)->Unit(benchmark::kMicrosecond);

void OpenAndRead(benchmark::State& state, GDALDataType type, const char* const* options) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    std::vector<float> values(288 * 180 * 2);
    for (auto _ : state) {
        GDALDatasetUniquePtr dataset(
            GDALDataset::Open(files.input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options));
        if (!dataset || dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 288, 180, values.data(), 288, 180,
                                                            type, 0, 0, nullptr) != CE_None) {
            state.SkipWithError("the grid did not open or read");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_GdalOpenRead(benchmark::State& state) {
    OpenAndRead(state, GDT_Float32, nullptr);
}
BENCHMARK(BM_GdalOpenRead)->Unit(benchmark::kMicrosecond);

void BM_GdalOpenReadRaw(benchmark::State& state) {
    const char* const options[] = {"RAW=YES", nullptr};
    OpenAndRead(state, GDT_Int16, options);
}
BENCHMARK(BM_GdalOpenReadRaw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    GDALAllRegister();
    GDALRegister_TOMSGrid();
    varnolt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GdalOpenRead", "BM_ConversionPass", "GDAL open and read / conversion pass",
                        "goal: at most 2");
    benchmark::Shutdown();
    GDALDestroyDriverManager();
    return 0;
}
