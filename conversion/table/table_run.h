#pragma once

#include <concepts>

#include "base/number_format.h"
#include "grid/grid_reading.h"
#include "table/cell_filter.h"
#include "table/point_columns.h"
#include "table/point_table_writer.h"
#include "table/table_rules.h"

namespace varnolt {

// Where the rows of a table go: as text to a table writer, which starts with the header row, or as
// columns of numbers (what each field of the table reads as), without a header.
template <typename Out>
concept RowSink = std::same_as<Out, PointTableWriter> || std::same_as<Out, PointColumns>;

// What one table is made with: the file's grid, the box and the two filters, the rules of Value and the
// number format. The window's pass changes the flags and the decimal separator between the lines of a
// run, so a run refers to them and reads them as they stand when a line starts.
struct TableRun {
    const GridChoice& choice;
    const ConversionBounds& bounds;
    const ConversionFlags& flags;
    const TableRules& rules;
    const NumberFormat& format;
};

}  // namespace varnolt
