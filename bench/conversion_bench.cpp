// The conversion pass on a regular 288 x 180 grid against the floor: writing the same number of bytes to
// a file through a plain buffered write; and a table of decoded quantities against the table of codes of
// the same file. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "conversion_pass.h"
#include "grid_contents.h"
#include "grid_generator.h"
#include "grid_reading.h"
#include "input_loading.h"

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

// The same erythemal-like file (codes of every exponent, fill over the polar caps) to a table of codes
// and to a table of the quantities they stand for.
const std::string& ErythemalGrid() {
    static const std::string text = [] {
        varnolt::examples::GridShape shape;
        shape.dateLine = " Day: 1 Jan  1, 1997 EP/TOMS    Erythemal UV Exposure";
        return varnolt::examples::MakeGridText(shape, [](int i, int j) {
            return j < 10 || j > 170 ? std::string("999") : std::to_string((i * 7 + j * 3) % 600 + 100);
        });
    }();
    return text;
}

void ConvertTable(benchmark::State& state, bool decode) {
    Files& files = TheFiles();
    const std::string& bytes = ErythemalGrid();
    varnolt::TableRules rules;
    if (decode) {
        rules.decoder = &varnolt::DecoderFor(varnolt::Product::ErythemalUV);
    }
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        const varnolt::GridChoice choice = varnolt::ChooseGrid(bytes, varnolt::GridMode::Auto);
        varnolt::FileSink sink(files.output);
        varnolt::PointTableWriter writer(sink);
        varnolt::ConvertGridBytes(bytes, choice, varnolt::ConversionBounds::WholeWorld(), {}, rules, {},
                                  writer, quiet);
        writer.Close();
    }
}

void BM_RawTable(benchmark::State& state) {
    ConvertTable(state, false);
}
BENCHMARK(BM_RawTable)->Unit(benchmark::kMicrosecond);

void BM_DecodedTable(benchmark::State& state) {
    ConvertTable(state, true);
}
BENCHMARK(BM_DecodedTable)->Unit(benchmark::kMicrosecond);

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
    const auto raw = reporter.times.find("BM_RawTable");
    const auto decoded = reporter.times.find("BM_DecodedTable");
    if (raw != reporter.times.end() && decoded != reporter.times.end() && raw->second > 0) {
        std::printf("decoded / raw = %.2f (goal: at most 1.2)\n", decoded->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
