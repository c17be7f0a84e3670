#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_reading.h"
#include "product/code_decoder.h"
#include "product/grid_date.h"
#include "product/product.h"

namespace varnolt {

// The decoder of each product, made once per process (thread-safe).
const CodeDecoder& DecoderFor(Product product);

struct GridReadOptions {
    GridMode mode = GridMode::Auto;
    std::optional<std::string> productKey;  // --product
    std::optional<GridDate> date;           // --date: the file's date, whatever it says
};

// The date of a file: `given` when there is one, else as its first line or name tells it.
DateReading DateOfFile(std::string_view firstLine, std::string_view fileName,
                       const std::optional<GridDate>& given);

// A whole grid file read into memory: what the writers of rasters, cubes and site series consume.
struct GridContents {
    std::vector<std::string> headerLines;  // the first three lines (fewer when the file has fewer)
    GridChoice choice;
    GridGeometry geometry;
    ProductInfo product;
    DateReading date;
    std::size_t lineCount = 0;
    // One entry of the product's decoder per cell, band by band from the south, each band from the west.
    std::vector<std::uint16_t> cells;

    const CodeDecoder& Decoder() const { return DecoderFor(product.product); }
    const DecodedCode& Cell(int column, int band) const {
        return Decoder().Entry(
            cells[static_cast<std::size_t>(band) * static_cast<std::size_t>(geometry.columns) +
                  static_cast<std::size_t>(column)]);
    }
};

// Reads a file's bytes by its chosen grid (see ChooseGrid and ForEachGridCell). Throws ConversionError
// naming the line when the file departs from its declared layout or is too short, or when the grid cannot
// be chosen.
GridContents ReadGridContents(std::string_view bytes, std::string_view fileName,
                              const GridReadOptions& options = {});

}  // namespace varnolt
