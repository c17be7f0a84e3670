// The conversion pass on a regular 288 x 180 grid against the floor: writing the same number of bytes to
// a file through a plain buffered write. Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "conversion_pass.h"
#include "grid_generator.h"

namespace {

struct Files {
    std::filesystem::path dir;
    std::string input;
    std::string output;
    std::string outputBytes;

    Files() {
        dir = std::filesystem::temp_directory_path() / ("varnolt-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        input = (dir / "grid.epr").string();
        output = (dir / "grid.txt").string();
        std::ofstream(input, std::ios::binary) << varnolt::examples::MakeGridText();
        varnolt::MemorySink sink;
        varnolt::ConversionProgress quiet;
        varnolt::RunConversionPass(varnolt::ReadWholeFile(input), sink, {}, {}, {}, quiet);
        outputBytes = std::move(sink.bytes);
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

void BM_ConversionPass(benchmark::State& state) {
    Files& files = TheFiles();
    varnolt::ConversionFlags flags;
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        varnolt::RunConversionPass(files.input, files.output, varnolt::ConversionBounds::WholeWorld(), flags,
                                   {}, quiet);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.outputBytes.size()));
}
BENCHMARK(BM_ConversionPass)->Unit(benchmark::kMicrosecond);

void BM_FloorBufferedWrite(benchmark::State& state) {
    Files& files = TheFiles();
    for (auto _ : state) {
        std::FILE* out = std::fopen(files.output.c_str(), "wb");
        std::fwrite(files.outputBytes.data(), 1, files.outputBytes.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.outputBytes.size()));
}
BENCHMARK(BM_FloorBufferedWrite)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto pass = reporter.times.find("BM_ConversionPass");
    const auto floor = reporter.times.find("BM_FloorBufferedWrite");
    if (pass != reporter.times.end() && floor != reporter.times.end() && floor->second > 0) {
        std::printf("pass / floor = %.2f (goal: at most 3)\n", pass->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
