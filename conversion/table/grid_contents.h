#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_reading.h"
#include "product/code_decoder.h"
#include "product/grid_date.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "table/table_settings.h"

namespace varnolt {

// A whole grid file read into memory, with what its walk found: what the writers of rasters, cubes and
// site series consume (the GDAL driver, the cube, the site series, the Python module's Datasets).
struct GridContents {
    std::vector<std::string> headerLines;  // the first three lines (fewer when the file has fewer)
    GridChoice choice;
    GridGeometry geometry;
    ProductInfo product;
    DateReading date;
    std::size_t lineCount = 0;
    // One entry of the product's decoder per cell, band by band from the south, each band from the west.
    std::vector<std::uint16_t> cells;
    // The cells that hold exactly 0 (for the zero-fill hint).
    ZeroCells zeros;

    const CodeDecoder& Decoder() const { return DecoderFor(product.product); }
    const DecodedCode& Cell(int column, int band) const {
        return Decoder().Entry(
            cells[static_cast<std::size_t>(band) * static_cast<std::size_t>(geometry.columns) +
                  static_cast<std::size_t>(column)]);
    }
    // The zero-fill hint (ZeroFillHint of zero_fill.h) for a reader of the quantities (`decoded`: not of
    // the codes), naming the product as the front end does (`namingOzone`); empty when it does not apply.
    std::string ZeroFillHint(bool decoded, std::string_view namingOzone) const {
        return varnolt::ZeroFillHint(product, zeros, decoded, namingOzone);
    }
};

// The entry into the core for the cells held whole: reads a file's bytes (a file named `fileName`, for its
// product and date) by the grid, product and date that `settings` choose (ChooseGrid, ProductOfFile,
// DateOfFile), in the one walk of its grid (WalkChosenGrid). Throws ConversionError naming the line when
// the file departs from its grid or is too short, or when the grid or the product cannot be chosen.
GridContents ReadGridContents(std::string_view bytes, std::string_view fileName,
                              const TableSettings& settings = {});

}  // namespace varnolt
