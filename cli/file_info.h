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

// When a file's product is unknown and many of its cells (at least one in a hundred) hold exactly 0, as the
// polar night of an ozone file does: the hint that 0 may be a fill value and how to name the product.
// Empty otherwise; the product is never guessed from the values.
std::string ZeroFillHint(const ProductInfo& product, std::int64_t zeros, std::int64_t cells);

// Counts the cells of a file whose field is exactly 0, blanks aside (by the grid `settings` choose).
std::int64_t CountZeroCells(std::string_view bytes, const TableSettings& settings, std::int64_t& cells);

// The report of --info for the file `name`.
std::string FormatGridFileInfo(const std::string& name, const GridFileInfo& info);

}  // namespace varnolt::cli
