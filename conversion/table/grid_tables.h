#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/grid_lines.h"
#include "grid/grid_reading.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "table/cell_rows.h"
#include "table/conversion_progress.h"
#include "table/row_sink.h"
#include "table/table_settings.h"

namespace varnolt {

// What the walk of a file found: its product, its grid, its lines, the rows it made and, when decoding a
// product that nobody named, the cells that hold exactly 0. Front ends take the product, the grid and the
// zero-fill hint from here rather than reading the file again.
struct TableReport {
    ProductInfo product;
    GridChoice choice;
    GridGeometry geometry;
    std::size_t lineCount = 0;
    std::int64_t rows = 0;
    bool decoded = false;  // Value holds the quantities
    ZeroCells zeros;       // counted when the zero-fill hint may apply; none otherwise

    // The zero-fill hint (ZeroFillHint of zero_fill.h) in the front end's words for naming the product
    // (`namingOzone`: "--product ozone"); empty when it does not apply.
    std::string ZeroFillHint(std::string_view namingOzone) const {
        return varnolt::ZeroFillHint(product, zeros, decoded, namingOzone);
    }
};

// The one table walk of a grid file's bytes (a file named `fileName`, for its product) by `settings`, into
// `out`, any RowSink (row_sink.h): the grid and the product are chosen (ChooseGrid, ProductOfFile), then
// LinesLoaded is called, the header written (to a sink of text), and the row of every cell that passes the
// filters made, as the rules make it, calling LineDone after each data line (WalkChosenGrid). Started is
// the caller's: it alone knows when its output was made. Throws ConversionError at the first line where the
// file departs from its grid, after the rows of the lines before it, and when the grid or the product
// cannot be chosen. Leaves closing the sink to the caller.
template <RowSink Out>
TableReport ConvertGridRows(std::string_view bytes, const TableSettings& settings, Out& out,
                            ConversionProgress& progress, std::string_view fileName = {}) {
    TableReport report;
    report.choice = ChooseGrid(bytes, settings.grid);
    report.product = ProductOfFile(bytes, fileName, settings.product);
    report.geometry = GeometryOf(report.choice);
    report.decoded = settings.decode;
    TableRules rules;
    rules.drops = settings.drops;
    rules.dropFill = settings.dropFill;
    if (settings.decode) {
        rules.decoder = &DecoderFor(report.product.product);
    }
    progress.LinesLoaded(CountGridLines(bytes));
    if constexpr (TextRowSink<Out>) {
        out.WriteHeader();
    }
    // A sink that makes room at once (PointColumns: growing four columns row by row costs more than the
    // walk) gets room for a row per cell, but never more than the file's fields of 3 characters could fill.
    if constexpr (requires(std::size_t rows) { out.Reserve(rows); }) {
        const auto cells =
            static_cast<std::size_t>(report.geometry.CellCount() > 0 ? report.geometry.CellCount() : 0);
        out.Reserve(cells < bytes.size() / 3 ? cells : bytes.size() / 3);
    }
    const GridGeometry& geometry = report.geometry;
    CellRows<Out> rows(settings, rules, out, geometry, settings.decode && ProductUnnamed(report.product));
    report.lineCount = WalkChosenGrid(bytes, report.choice, [&](const GridLineCells& line) {
        rows.StartLine(geometry.Latitude(line.band), line.values);
        const char* field = line.fields;
        for (int k = 0; k < line.values; ++k, field += 3) {
            const int column = line.firstColumn + k;
            rows.Cell(column, geometry.Longitude(column), std::string_view(field, 3));
        }
        progress.LineDone(line.index);
    });
    report.rows = rows.Rows();
    if (rows.Zeros() > 0) {
        report.zeros = {rows.Zeros(), geometry.CellCount()};
    }
    return report;
}

}  // namespace varnolt
