#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "files/output_sink.h"
#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "table/cell_filter.h"
#include "table/conversion_progress.h"
#include "table/point_columns.h"
#include "table/table_rules.h"

namespace varnolt {

// What every table of one invocation is made with.
struct TableSettings {
    ConversionBounds bounds = ConversionBounds::WholeWorld();
    bool boundsEnabled = false;
    bool ignore999 = false;
    DropValues drops;
    char decimalSeparator = '.';
    bool longitudesFrom0To360 = false;  // --lon-0-360
    GridMode grid = GridMode::Auto;
    bool decode = false;                 // --decode: Value holds the quantity
    bool dropFill = false;               // --drop-fill: the product's fill cells are left out
    std::optional<std::string> product;  // --product: the product's key, instead of the file's own
    std::optional<GridDate> date;        // --date: the date of the single input
};

// Converts the bytes of a grid file (named `fileName`, for its product) into a table written to `sink`
// and closed: the steps of the window's conversion pass (Started, load, LinesLoaded, the walk, close) with
// its writer and filters, by the grid that `settings` choose. Every failure leaves as an exception after
// the sink has been closed.
void ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                      ConversionProgress& progress, std::string_view fileName = {});

// The rows of the same table as columns of numbers (what each field of the table reads as). Throws
// ConversionError as the table's run does.
PointColumns ConvertGridColumns(std::string_view bytes, const TableSettings& settings,
                                std::string_view fileName = {});
// The same into `columns`, emptied first: memory they hold from an earlier table is used again (a caller
// that converts file after file allocates the columns once).
void ConvertGridColumns(std::string_view bytes, const TableSettings& settings, std::string_view fileName,
                        PointColumns& columns);

// One side of a table's box as a front end was given it: the front end's name for it ("--west"), the
// number (none: not given) and the text it was given as, for messages.
struct BoxSide {
    std::string name;
    std::optional<double> value;
    std::string text;
};

// Sets the box of `settings` from its sides (west, east, south, north) by the one rule of the tables, the
// cubes and every front end: any side given turns the box on, the others stay at the edges of the world
// (-180, 180, -90, 90); west and east run from -180 to 360, a west bound east of the east bound (170 to
// -170) or an east bound past 180 (170 to 190) taking the cells across the date line; south lies below
// north. Returns what is wrong with the box, in words naming the sides, or an empty text.
std::string SetTableBox(TableSettings& settings, const std::array<BoxSide, 4>& sides);

}  // namespace varnolt
