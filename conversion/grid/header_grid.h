#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_declaration.h"
#include "grid/grid_lines.h"

namespace varnolt {

// The layout of a grid declared on lines 2 and 3: after the three header lines, one band of lines per
// latitude from the southernmost declared centre northwards, and within a band the cells from the
// westernmost declared centre eastwards. A band is ceil(columns / 25) lines; every line but the last is a
// blank and 25 fields of 3 characters, the last holds the remaining fields and, optionally, a latitude
// label such as "   lat =  -89.5".
class HeaderGrid {
  public:
    static constexpr int kValuesPerLine = 25;

    explicit HeaderGrid(const GridDeclaration& declaration);

    int Columns() const { return columns_; }
    int Bands() const { return bands_; }
    int LinesPerBand() const { return linesPerBand_; }
    // Fields on line `lineInBand` of a band: 25, or the remainder on the band's last line.
    int ValuesOnLine(int lineInBand) const {
        return lineInBand + 1 < linesPerBand_ ? kValuesPerLine
                                              : columns_ - kValuesPerLine * (linesPerBand_ - 1);
    }
    double Longitude(int column) const { return west_ + column * longitudeStep_; }
    double Latitude(int band) const { return south_ + band * latitudeStep_; }
    double LongitudeStep() const { return longitudeStep_; }
    double LatitudeStep() const { return latitudeStep_; }
    // Index (0-based) in the file of line `lineInBand` of band `band`.
    std::size_t LineIndex(int band, int lineInBand) const {
        return 3 + static_cast<std::size_t>(band) * static_cast<std::size_t>(linesPerBand_) +
               static_cast<std::size_t>(lineInBand);
    }
    // Lines a file of this grid holds, the three header lines included.
    std::size_t LineCount() const { return LineIndex(bands_, 0); }
    long long CellCount() const { return static_cast<long long>(columns_) * bands_; }

    // Throws ConversionError naming the first missing line when a file of `count` lines is too short to
    // hold every band.
    void CheckLineCount(std::size_t count) const;

    // Checks line `index` (line `lineInBand` of band `band`) against the layout and returns the offset of
    // its first field. Throws ConversionError naming the line's number when the line is too short for its
    // fields, carries other text after them, or bears a latitude label that differs from the band's.
    // The line must also hold a blank first and fields that each hold a value (IsPlainDataLine).
    std::size_t CheckLine(std::string_view line, std::size_t index, int band, int lineInBand) const;
    // Throws ConversionError naming line `index`, which follows the last band, when it is not blank.
    void CheckAfterLastBand(std::string_view line, std::size_t index) const;

  private:
    int columns_;
    int bands_;
    int linesPerBand_;
    double west_;
    double south_;
    double longitudeStep_;
    double latitudeStep_;
};

// Walks the data lines of `bytes` (a whole file, split into lines the way grid files are) by `grid`:
// checks each line (HeaderGrid::CheckLine) and calls
//   onLine(std::size_t index, int band, std::string_view line, std::size_t origin, int firstColumn, int
//   values)
// with the line's fields at origin + 3k, k < values, holding the cells firstColumn + k of band `band`.
// Lines after the last band must be blank. Throws ConversionError naming the line where the file departs
// from the layout, or the first missing line. Returns the number of lines in the file.
template <typename OnLine>
std::size_t WalkHeaderGrid(std::string_view bytes, const HeaderGrid& grid, OnLine&& onLine) {
    const std::size_t end = grid.LineCount();
    std::size_t index = 0;
    int band = 0;
    int lineInBand = 0;
    int column = 0;
    const std::size_t count = ForEachGridLine(bytes, [&](std::string_view line) {
        const std::size_t i = index++;
        if (i < 3) {
            return;
        }
        if (i >= end) {
            grid.CheckAfterLastBand(line, i);
            return;
        }
        const std::size_t origin = grid.CheckLine(line, i, band, lineInBand);
        const int values = grid.ValuesOnLine(lineInBand);
        onLine(i, band, line, origin, column, values);
        column += values;
        if (++lineInBand == grid.LinesPerBand()) {
            lineInBand = 0;
            column = 0;
            ++band;
        }
    });
    grid.CheckLineCount(count);
    return count;
}

}  // namespace varnolt
