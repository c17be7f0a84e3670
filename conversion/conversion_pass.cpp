/*
 * Runs a conversion from input bytes to finished rows. Both forms of RunConversionPass meet in
 * RunWithSink and differ in their sink and in the callable that yields the bytes; the grid is
 * chosen from those bytes once they are loaded. Both forms of ConvertTomsGrid share WalkTomsRows,
 * which hands the cells of each line to a CellRows that feeds either a table writer or columns of
 * numbers.
 */
#include "conversion_pass.h"

#include <new>

#include "cell_rows.h"
#include "grid_reading.h"
#include "grid_walk.h"
#include "input_loading.h"
#include "number_format.h"

namespace varnolt {

namespace {

// The output of a run and its writer are its first allocations: running out of memory there is a failure
// like any other, with the output closed.
FileSink CreateOutput(const std::string& path) {
    // Only running out of memory is reworded here; a failure that FileSink reports itself passes
    // through unchanged.
    try {
        return FileSink(path);
    } catch (const std::bad_alloc&) {
        throw ConversionError("not enough memory to create output file '" + path + "'");
    }
}

PointTableWriter MakeWriter(OutputSink& sink) {
    try {
        return PointTableWriter(sink);
    } catch (const std::bad_alloc&) {
        // No writer exists yet to close the sink, so it is closed here before the error leaves.
        sink.CloseQuietly();
        throw ConversionError("not enough memory to convert the input");
    }
}

template <typename Load>
void RunWithSink(OutputSink& sink, ConversionProgress& progress, Load&& load, const ConversionBounds& bounds,
                 const ConversionFlags& flags, const NumberFormat& format) {
    PointTableWriter writer = MakeWriter(sink);
    // Loading happens inside the callable, after Started, so a failed load leaves by way of
    // WriteTable with the writer already made.
    WriteTable(writer, [&] {
        progress.Started();
        std::string bytes = load();
        ConvertGridBytes(bytes, ChooseGrid(bytes, GridMode::Auto), bounds, flags, TableRules{}, format,
                         writer, progress);
    });
}

}  // namespace

namespace {

template <typename Out>
void WalkTomsRows(std::string_view bytes, const ConversionBounds& bounds, const ConversionFlags& flags,
                  const TableRules& rules, const NumberFormat& format, Out& out,
                  ConversionProgress& progress) {
    CellRows rows(bounds, flags, rules, format, out, kTomsGrid.columns, kTomsGrid.westCentre,
                  kTomsGrid.longitudeStep);
    // StartLine must come before ReadLine, because it sets the latitude that the cells of the line
    // share; that is why the lambda ignores its own latitude argument. LineDone follows once the
    // cells of the line have been handed on.
    WalkTomsGrid(bytes, [&](std::size_t index, std::string_view line, GridWalk& walk) {
        rows.StartLine(walk.latitude, kFullLineCells);
        walk.ReadLine(line, [&](double longitude, double, std::string_view field, int cellInBand)
                                VARNOLT_HOT_LAMBDA { rows.Cell(cellInBand, longitude, field); });
        progress.LineDone(index);
    });
}

}  // namespace

void ConvertTomsGrid(std::string_view bytes, const ConversionBounds& bounds, const ConversionFlags& flags,
                     const TableRules& rules, const NumberFormat& format, PointTableWriter& writer,
                     ConversionProgress& progress) {
    // The header goes to the writer before any line is walked, so it comes first even when the
    // first data line fails.
    writer.WriteHeader();
    WalkTomsRows(bytes, bounds, flags, rules, format, writer, progress);
}

void ConvertTomsGrid(std::string_view bytes, const ConversionBounds& bounds, const ConversionFlags& flags,
                     const TableRules& rules, const NumberFormat& format, PointColumns& columns,
                     ConversionProgress& progress) {
    WalkTomsRows(bytes, bounds, flags, rules, format, columns, progress);
}

void RunConversionPass(const std::string& InputFileName, const std::string& OutputFileName,
                       const ConversionBounds& bounds, const ConversionFlags& flags,
                       const NumberFormat& format, ConversionProgress& progress) {
    // The output is created before the input is opened, so a missing input is only found once the
    // output exists.
    FileSink sink = CreateOutput(OutputFileName);
    RunWithSink(
        sink, progress, [&] { return ReadWholeFile(InputFileName); }, bounds, flags, format);
}

void RunConversionPass(std::string inputBytes, OutputSink& sink, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const NumberFormat& format,
                       ConversionProgress& progress) {
    // The bytes are moved out rather than copied, so this callable can yield them only once.
    RunWithSink(
        sink, progress, [&] { return std::move(inputBytes); }, bounds, flags, format);
}

}  // namespace varnolt
