/*
 * Turns the bytes of a grid file into table rows for one of two sinks, the text writer or the
 * number columns. ConvertChosenGrid announces the line count, then follows the grid already chosen
 * in the run: the declared layout or the TOMS rules. Either path writes the header where the sink
 * has one, then walks the lines, handing each cell to a CellRows that holds the run's settings and
 * the sink. Closing the sink is left to the caller.
 */
#include "table/grid_tables.h"

#include "grid/grid_lines.h"
#include "grid/grid_walk.h"
#include "table/cell_rows.h"

namespace varnolt {

namespace {

template <typename Out>
void WriteHeaderOf(Out& out) {
    // Decided at compile time, so a sink without WriteHeader, such as PointColumns, still compiles
    // and gets no header.
    if constexpr (std::same_as<Out, PointTableWriter>) {
        out.WriteHeader();
    }
}

// The walkers have internal linkage, as the hot path is best inlined into one caller each.
template <typename Out>
void TomsRows(std::string_view bytes, const TableRun& run, Out& out, ConversionProgress& progress) {
    CellRows rows(run, out, kTomsGrid.columns, kTomsGrid.westCentre, kTomsGrid.longitudeStep);
    WalkTomsGrid(bytes, [&](std::size_t index, std::string_view line, GridWalk& walk) {
        // Cell takes no latitude, so the line's latitude must be set here before its cells are
        // read.
        rows.StartLine(walk.latitude, kFullLineCells);
        walk.ReadLine(line, [&](double longitude, double, std::string_view field, int cellInBand)
                                VARNOLT_HOT_LAMBDA { rows.Cell(cellInBand, longitude, field); });
        progress.LineDone(index);
    });
}

template <typename Out>
void HeaderRows(std::string_view bytes, const HeaderGrid& grid, const TableRun& run, Out& out,
                ConversionProgress& progress) {
    CellRows rows(run, out, grid.Columns(), grid.Longitude(0), grid.LongitudeStep());
    WalkHeaderGrid(bytes, grid,
                   [&](std::size_t index, int band, std::string_view line, std::size_t origin,
                       int firstColumn, int values) {
                       rows.StartLine(grid.Latitude(band), values);
                       const char* field = line.data() + origin;
                       for (int k = 0; k < values; ++k, field += 3) {
                           // Columns count along the whole band, not the line: with firstColumn
                           // 18, the third value (k = 2) is column 20, its text starting 6
                           // characters after origin.
                           const int column = firstColumn + k;
                           rows.Cell(column, grid.Longitude(column), std::string_view(field, 3));
                       }
                       // Called after the line's cells, so an exception thrown here ends the walk
                       // with that line already handled.
                       progress.LineDone(index);
                   });
}

}  // namespace

// Does not call LinesLoaded; a direct caller must do so if its progress needs the count.
template <RowSink Out>
void ConvertTomsGrid(std::string_view bytes, const TableRun& run, Out& out, ConversionProgress& progress) {
    WriteHeaderOf(out);
    TomsRows(bytes, run, out, progress);
}

template <RowSink Out>
void ConvertHeaderGrid(std::string_view bytes, const HeaderGrid& grid, const TableRun& run, Out& out,
                       ConversionProgress& progress) {
    WriteHeaderOf(out);
    HeaderRows(bytes, grid, run, out, progress);
}

template <RowSink Out>
void ConvertChosenGrid(std::string_view bytes, const TableRun& run, Out& out, ConversionProgress& progress) {
    progress.LinesLoaded(CountGridLines(bytes));
    if (run.choice.byDeclaration) {
        ConvertHeaderGrid(bytes, HeaderGrid(run.choice.declaration), run, out, progress);
    } else {
        ConvertTomsGrid(bytes, run, out, progress);
    }
}

// The template bodies are visible only in this source, so another sink type needs its own
// instantiations here or its callers will not link.
template void ConvertChosenGrid(std::string_view, const TableRun&, PointTableWriter&, ConversionProgress&);
template void ConvertChosenGrid(std::string_view, const TableRun&, PointColumns&, ConversionProgress&);
template void ConvertTomsGrid(std::string_view, const TableRun&, PointTableWriter&, ConversionProgress&);
template void ConvertTomsGrid(std::string_view, const TableRun&, PointColumns&, ConversionProgress&);
template void ConvertHeaderGrid(std::string_view, const HeaderGrid&, const TableRun&, PointTableWriter&,
                                ConversionProgress&);
template void ConvertHeaderGrid(std::string_view, const HeaderGrid&, const TableRun&, PointColumns&,
                                ConversionProgress&);

}  // namespace varnolt
