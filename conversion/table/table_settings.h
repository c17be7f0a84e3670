#pragma once

#include <array>
#include <optional>
#include <string>

#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "table/cell_filter.h"
#include "table/table_rules.h"

namespace varnolt {

// What a file is read with, in every front end and for every destination (table/table_conversion.h: a
// table as text or as columns; table/grid_contents.h: the cells held whole): the one settings type of the
// core. The window fills it from its fields and flags (ConversionBounds, BoundsEnabled, Ignore999, the
// user's decimal separator), the tool from its options, the Python module from its keywords, the GDAL
// driver from its open options. A table walk reads the two filters and the decimal separator as they stand
// when a data line starts, so that a caller may change them between lines (the window does).
struct TableSettings {
    ConversionBounds bounds = ConversionBounds::WholeWorld();
    bool boundsEnabled = false;  // the box filters the cells (the window's BoundsEnabled; --west ...)
    bool ignore999 = false;      // cells whose field is "999" are left out (Ignore999; --ignore-999)
    DropValues drops;            // --drop-value
    char decimalSeparator = '.';
    bool longitudesFrom0To360 = false;   // --lon-0-360
    GridMode grid = GridMode::Auto;      // --grid
    bool decode = false;                 // --decode: Value holds the quantity
    bool dropFill = false;               // --drop-fill: the product's fill cells are left out
    std::optional<std::string> product;  // --product: the product's key, instead of the file's own
    std::optional<GridDate> date;        // --date: the date of the single input
};

// One side of a table's box as a front end was given it: the front end's name for it ("--west"), the
// number (none: not given) and the text it was given as, for messages.
struct BoxSide {
    std::string name;
    std::optional<double> value;
    std::string text;
};

// Sets the box of `settings` from its sides (west, east, south, north) by the one rule of the tables, the
// cubes and every front end: any side given turns the box on, the others stay at the edges of the world
// (-180, 180, -90, 90); west and east run from -180 to 360 (IsGivenLongitude), a west bound east of the east
// bound (170 to -170) or an east bound past 180 (170 to 190) taking the cells across the date line; south
// lies below north. Returns what is wrong with the box, in words naming the sides, or an empty text.
std::string SetTableBox(TableSettings& settings, const std::array<BoxSide, 4>& sides);

}  // namespace varnolt
