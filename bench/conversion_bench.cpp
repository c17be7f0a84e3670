// The conversion pass on a regular 288 x 180 grid against the floor: writing the same number of bytes to
// a file through a plain buffered write; and a table of decoded quantities against the table of codes of
// the same file. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_support.h"
#include "conversion_pass.h"
#include "files/input_loading.h"
#include "grid_generator.h"
#include "table/grid_tables.h"

namespace {

// The table the pass writes for the files' grid.
const std::string& PassTable() {
    static const std::string table = [] {
        varnolt::MemorySink sink;
        varnolt::ConversionProgress quiet;
        varnolt::RunConversionPass(varnolt::ReadWholeFile(varnolt::bench::TheFiles().input), sink, {}, {}, {},
                                   quiet);
        return std::move(sink.bytes);
    }();
    return table;
}

void BM_ConversionPass(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    varnolt::ConversionFlags flags;
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        varnolt::RunConversionPass(files.input, files.output, varnolt::ConversionBounds::WholeWorld(), flags,
                                   {}, quiet);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PassTable().size()));
}
BENCHMARK(BM_ConversionPass)->Unit(benchmark::kMicrosecond);

void BM_FloorBufferedWrite(benchmark::State& state) {
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    const std::string& table = PassTable();
    for (auto _ : state) {
        std::FILE* out = std::fopen(files.output.c_str(), "wb");
        std::fwrite(table.data(), 1, table.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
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
    const varnolt::bench::BenchFiles& files = varnolt::bench::TheFiles();
    const std::string& bytes = ErythemalGrid();
    varnolt::TableSettings settings;
    settings.decode = decode;
    varnolt::ConversionProgress quiet;
    for (auto _ : state) {
        varnolt::FileSink sink(files.output);
        varnolt::PointTableWriter writer(sink);
        varnolt::ConvertGridRows(bytes, settings, writer, quiet);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    varnolt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ConversionPass", "BM_FloorBufferedWrite", "pass / floor", "goal: at most 3");
    reporter.PrintRatio("BM_DecodedTable", "BM_RawTable", "decoded / raw", "goal: at most 1.2");
    benchmark::Shutdown();
    return 0;
}
