#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "product/product.h"
#include "table/table_conversion.h"

namespace varnolt::cli {

// What a file holds, as --info tells it.
struct GridFileInfo {
    std::string headerLines[3];
    std::size_t headerCount = 0;  // header lines present (at most 3)
    GridChoice choice;
    std::size_t lineCount = 0;
    std::int64_t cells = 0;
    std::int64_t zeros = 0;      // fields "0" (blanks aside): the fill of ozone files
    std::int64_t nines = 0;      // fields "999": the fill of reflectivity, aerosol and UV files
    std::int64_t overflows = 0;  // fields "***"
    std::int64_t numbers = 0;    // other fields that read as numbers
    std::int64_t others = 0;     // fields that are neither (empty, blank, other text)
    double minimum = 0.0;
    double maximum = 0.0;
    std::string problem;  // why the file cannot be converted by the chosen grid; empty when it can
    ProductInfo product;
    DateReading date;
    std::int64_t fills = 0;    // cells holding the product's fill code
    std::int64_t decoded = 0;  // cells holding a quantity
    double lowest = 0.0;       // range of the decoded quantities
    double highest = 0.0;
    std::vector<LayoutDeparture> departures;  // lines departing from the declared layout (the first ten)
    std::size_t departureCount = 0;
};

// Looks at the bytes of a grid file (named `fileName`) by the grid `settings` choose, without converting
// anything.
GridFileInfo ExamineGridBytes(std::string_view bytes, std::string_view fileName,
                              const TableSettings& settings);

// How the tool's zero-fill hint (ZeroFillHint of zero_fill.h) names the product.
inline constexpr std::string_view kToolNamingOzone = "--product ozone (in GDAL: -oo PRODUCT=ozone)";

// The report of --info for the file `name`.
std::string FormatGridFileInfo(const std::string& name, const GridFileInfo& info);

}  // namespace varnolt::cli
