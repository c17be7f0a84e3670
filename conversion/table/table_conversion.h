#pragma once

#include <string_view>

#include "files/output_sink.h"
#include "table/conversion_progress.h"
#include "table/grid_tables.h"
#include "table/point_columns.h"
#include "table/table_settings.h"

namespace varnolt {

// The entries into the core for a table, one per kind of destination, each the one table walk
// (ConvertGridRows, grid_tables.h) of a grid file's bytes (a file named `fileName`, for its product) by one
// TableSettings, each giving back what the walk found (TableReport). The cells held whole have theirs in
// table/grid_contents.h (ReadGridContents).

// The table as text into `sink`, which is closed: the rows go out through a PointTableWriter. Every failure
// leaves as an exception after the sink has been closed, with what was written before it.
TableReport ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                             ConversionProgress& progress, std::string_view fileName = {});

// The rows of the same table as columns of numbers (what each field of the table reads as) into `columns`,
// emptied first: memory they hold from an earlier table is used again (a caller that converts file after
// file allocates the columns once). Throws ConversionError as the table's walk does.
TableReport ConvertGridColumns(std::string_view bytes, const TableSettings& settings,
                               std::string_view fileName, PointColumns& columns);

}  // namespace varnolt
