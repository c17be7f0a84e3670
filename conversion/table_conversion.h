#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion_pass.h"
#include "grid_date.h"
#include "grid_reading.h"
#include "table_rules.h"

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

}  // namespace varnolt
