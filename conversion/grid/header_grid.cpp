/*
 * Turns a declared grid into band and line arithmetic and holds a file's data lines to it. The
 * constructor fixes the shape; WalkHeaderGrid then calls CheckLine on the lines inside the grid,
 * CheckAfterLastBand on those beyond it, and CheckLineCount once the input has ended. Failures
 * leave as ConversionError, with lines numbered from 1 although indices count from 0.
 */
#include "grid/header_grid.h"

#include <optional>
#include <utility>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "grid/data_line.h"
#include "grid/grid_walk.h"

namespace varnolt {

// Adding 24 before the division rounds up: 288 columns give 312 / 25 = 12 lines, the last with 13
// fields, and 50 columns give 74 / 25 = 2, the last with a full 25.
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
    // A line of 25 values that starts with a blank needs 1 + 75 = 76 characters, without the blank
    // 75.
    const std::size_t needed = origin + 3 * static_cast<std::size_t>(values);
    if (line.size() < needed) {
        throw ConversionError(FailureCause{Failure::LineShort, index + 1, line.size() + 1,
                                           "it holds " + std::to_string(line.size()) + " characters where " +
                                               std::to_string(values) + " values need " +
                                               std::to_string(needed)});
    }
    // Failing the plain test does not reject the line: it is accepted when DataLineFault returns
    // no cause.
    if (!IsPlainDataLine(line, values)) {
        const DataLinePlace place{index, values, lineInBand + 1 == linesPerBand_, band, Latitude(band)};
        if (std::optional<FailureCause> fault = DataLineFault(line, place, " of the declared grid")) {
            throw ConversionError(std::move(*fault));
        }
    }
    return origin;
}

void HeaderGrid::CheckAfterLastBand(std::string_view line, std::size_t index) const {
    if (!IsBlankLine(line)) {
        throw ConversionError(TextAfterLastBand(line, index, LineCount() - 1, bands_));
    }
}

}  // namespace varnolt
