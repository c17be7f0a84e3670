#pragma once

#include <string_view>

#include "grid/header_grid.h"
#include "table/conversion_progress.h"
#include "table/table_run.h"

namespace varnolt {

// Makes the table of a grid file's bytes by the run's grid: the header (for text), then the row of every
// cell that passes the filters, as the rules make it, calling LinesLoaded once and LineDone after each
// data line. Throws ConversionError at the first line where the file departs from its grid, after the
// rows of the lines before it, and when the file has too few lines. Leaves closing the writer to the
// caller.
template <RowSink Out>
void ConvertChosenGrid(std::string_view bytes, const TableRun& run, Out& out, ConversionProgress& progress);

// The same by the TOMS rules (data lines 3 to 2162; see WalkTomsGrid), without LinesLoaded.
template <RowSink Out>
void ConvertTomsGrid(std::string_view bytes, const TableRun& run, Out& out, ConversionProgress& progress);

// The same strictly by a declared layout (see WalkHeaderGrid), without LinesLoaded.
template <RowSink Out>
void ConvertHeaderGrid(std::string_view bytes, const HeaderGrid& grid, const TableRun& run, Out& out,
                       ConversionProgress& progress);

}  // namespace varnolt
