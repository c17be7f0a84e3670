/*
 * Checks files against a declared grid and converts their cells into point rows, either written as
 * a table or collected in columns. Both ConvertHeaderGrid overloads go through WalkHeaderRows,
 * where WalkHeaderGrid checks a line and only then hands it over, and CellRows receives its cells
 * with their coordinates. Checking and converting share one pass, so a failure late in the file
 * comes after earlier lines have been converted.
 */
#include "header_grid.h"

#include <optional>
#include <utility>

#include "cell_rows.h"
#include "conversion_error.h"
#include "data_line.h"
#include "grid_walk.h"
#include "number_format.h"

namespace varnolt {

// The axes may be declared in either direction; starting from the lowest centres makes column 0
// the westernmost and band 0 the southernmost.
HeaderGrid::HeaderGrid(const GridDeclaration& declaration)
    : columns_(declaration.longitudes.count),
      bands_(declaration.latitudes.count),
      linesPerBand_((declaration.longitudes.count + kValuesPerLine - 1) / kValuesPerLine),
      west_(declaration.longitudes.Lowest()),
      south_(declaration.latitudes.Lowest()),
      longitudeStep_(declaration.longitudes.step),
      latitudeStep_(declaration.latitudes.step) {}

void HeaderGrid::CheckLineCount(std::size_t count) const {
    if (count < LineCount()) {
        throw ConversionError(FailureCause{
            Failure::LineMissing, count + 1, 0,
            "the input has " + std::to_string(count) + " lines, the declared " + std::to_string(columns_) +
                " x " + std::to_string(bands_) + " grid needs " + std::to_string(LineCount())});
    }
}

std::size_t HeaderGrid::CheckLine(std::string_view line, std::size_t index, int band, int lineInBand) const {
    const int values = ValuesOnLine(lineInBand);
    const std::size_t origin = FieldOrigin(line);
    const std::size_t needed = origin + 3 * static_cast<std::size_t>(values);
    if (line.size() < needed) {
        // The position reported is the first one past the line's end, where the missing text would
        // begin.
        throw ConversionError(FailureCause{Failure::LineShort, index + 1, line.size() + 1,
                                           "it holds " + std::to_string(line.size()) + " characters where " +
                                               std::to_string(values) + " values need " +
                                               std::to_string(needed)});
    }
    if (!IsPlainDataLine(line, values)) {
        // The third value tells whether this is the band's last line, the one that may carry a
        // latitude label; Latitude(band) is what that label is compared with.
        const DataLinePlace place{index, values, lineInBand + 1 == linesPerBand_, band, Latitude(band)};
        if (std::optional<FailureCause> fault = DataLineFault(line, place, " of the declared grid")) {
            throw ConversionError(std::move(*fault));
        }
    }
    return origin;
}

void HeaderGrid::CheckAfterLastBand(std::string_view line, std::size_t index) const {
    if (!IsBlankLine(line)) {
        // LineCount() - 1 is the 0-based index of the last data line.
        throw ConversionError(TextAfterLastBand(line, index, LineCount() - 1, bands_));
    }
}

namespace {

// Out is the table writer or the column store; one template keeps the two outputs on the same
// walk.
template <typename Out>
void WalkHeaderRows(std::string_view bytes, const HeaderGrid& grid, const ConversionBounds& bounds,
                    const ConversionFlags& flags, const TableRules& rules, const NumberFormat& format,
                    Out& out, ConversionProgress& progress) {
    // One CellRows serves the whole walk, told the column count, first longitude and step in
    // advance.
    CellRows rows(bounds, flags, rules, format, out, grid.Columns(), grid.Longitude(0), grid.LongitudeStep());
    WalkHeaderGrid(bytes, grid,
                   [&](std::size_t index, int band, std::string_view line, std::size_t origin,
                       int firstColumn, int values) {
                       const double latitude = grid.Latitude(band);
                       rows.StartLine(latitude, values);
                       // CheckLine has already made sure that origin + 3 * values characters are
                       // there, so the pointer can step through the fields without testing the
                       // line's length again.
                       const char* field = line.data() + origin;
                       for (int k = 0; k < values; ++k, field += 3) {
                           // The column counts across the whole band: on the second line
                           // firstColumn is 25, so k = 2 is column 27, at -179.375 + 27 * 1.25 =
                           // -145.625 in a 288-column grid.
                           const int column = firstColumn + k;
                           rows.Cell(column, grid.Longitude(column), std::string_view(field, 3));
                       }
                       // Reported only after the line's last cell, with the line's 0-based index
                       // in the file.
                       progress.LineDone(index);
                   });
}

}  // namespace

void ConvertHeaderGrid(std::string_view bytes, const HeaderGrid& grid, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const TableRules& rules, const NumberFormat& format,
                       PointTableWriter& writer, ConversionProgress& progress) {
    // The table's header has to precede the rows, so it is written before any data line is
    // checked.
    writer.WriteHeader();
    WalkHeaderRows(bytes, grid, bounds, flags, rules, format, writer, progress);
}

void ConvertHeaderGrid(std::string_view bytes, const HeaderGrid& grid, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const TableRules& rules, const NumberFormat& format,
                       PointColumns& columns, ConversionProgress& progress) {
    // Columns take the same rows, with no header step before them.
    WalkHeaderRows(bytes, grid, bounds, flags, rules, format, columns, progress);
}

}  // namespace varnolt
