#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/conversion_error.h"
#include "grid/data_line.h"
#include "grid/grid_lines.h"
#include "grid/toms_grid.h"

namespace varnolt {

// The data lines of a grid file follow its three header lines: for the TOMS grid, at indices 3 to 2162;
// lines after them must be blank.
inline constexpr std::size_t kFirstDataLine = 3;
inline constexpr std::size_t kLastDataLine = kFirstDataLine + kTomsGrid.DataLines() - 1;
inline constexpr std::size_t kGridLineCount = kLastDataLine + 1;

inline constexpr int kTomsColumns = kTomsGrid.columns;
inline constexpr int kTomsBands = kTomsGrid.bands;

// A data line's kind follows from its length without the blanks (spaces and tabs) that end it: longer
// than 60 characters it is a full line of 25 cells, shorter a closing line of 13 cells that ends its
// latitude band, and exactly 60 an inert line. Trailing blanks carry nothing, so a closing line padded
// past 60 characters (blanks after its label, or every line padded to 80 columns as card images) stays a
// closing line. A line of 25 values ends in its 76th character and a closing line is shorter than 60 with
// its blanks or without, so every file the plain length read whole reads the same.
enum class LineKind { Full, Closing, Inert };

inline constexpr std::size_t kInertLineLength = 60;
inline constexpr int kFullLineCells = kTomsGrid.fullLineCells;
inline constexpr int kClosingLineCells = kTomsGrid.closingLineCells;

// The length of `line` without its trailing blanks.
constexpr std::size_t LengthBeforeTrailingBlanks(std::string_view line) {
    std::size_t length = line.size();
    while (length > 0 && IsLineBlank(line[length - 1])) {
        --length;
    }
    return length;
}

constexpr LineKind ClassifyLine(std::string_view line) {
    // A line shorter than 60 characters is a closing line whatever blanks end it.
    if (line.size() < kInertLineLength) {
        return LineKind::Closing;
    }
    const std::size_t length = LengthBeforeTrailingBlanks(line);
    if (length > kInertLineLength) {
        return LineKind::Full;
    }
    return length < kInertLineLength ? LineKind::Closing : LineKind::Inert;
}

constexpr int CellsOf(LineKind kind) {
    switch (kind) {
        case LineKind::Full:
            return kFullLineCells;
        case LineKind::Closing:
            return kClosingLineCells;
        case LineKind::Inert:
            break;
    }
    return 0;
}

// Offset (0-based) of the first field: a leading blank is skipped, anything else starts a field.
constexpr std::size_t FieldOrigin(std::string_view line) {
    return !line.empty() && line[0] == ' ' ? 1 : 0;
}

// Field k of a line: 3 characters from origin + 3k, shorter or empty where the line ends inside it.
constexpr std::string_view Field(std::string_view line, std::size_t origin, int k) {
    const std::size_t start = origin + 3 * static_cast<std::size_t>(k);
    if (start >= line.size()) {
        return {};
    }
    return line.substr(start, 3);
}

// A cell's value text is its field unchanged, with ".0" added when the field holds no ".".
constexpr bool NeedsDecimalSuffix(std::string_view field) {
    if (field.size() == 3) {  // the usual case, without a loop
        return field[0] != '.' && field[1] != '.' && field[2] != '.';
    }
    return field.find('.') == std::string_view::npos;
}

inline std::string CellValueText(std::string_view field) {
    std::string text(field);
    if (NeedsDecimalSuffix(field)) {
        text += ".0";
    }
    return text;
}

// What keeps a data line from its place in the TOMS grid, where the walk stands: each band is its full
// lines of 25 cells and then one closing line of 13, and every field is whole.
enum class LineFault {
    None,
    NoCells,       // a line of exactly 60 characters, which gives no cell
    BandTooLong,   // a full line where the band has all its full lines and needs its closing line
    BandTooShort,  // a closing line before the band has all its full lines
    CellsMissing,  // the line ends inside or before one of its fields
};

// The running position of the walk over a grid: longitude advances by 1.25 before each cell, and a
// closing line sends it back to the west edge one band further north. Every start and step is a multiple
// of 1/8, so the sums are exact.
struct GridWalk {
    static constexpr double kStartLongitude = kTomsGrid.westCentre - kTomsGrid.longitudeStep;
    static constexpr double kStartLatitude = kTomsGrid.southCentre;
    static constexpr double kLongitudeStep = kTomsGrid.longitudeStep;
    static constexpr double kLatitudeStep = kTomsGrid.latitudeStep;
    // The cells of a band before its closing line.
    static constexpr int kFullCellsOfBand = kTomsGrid.FullLinesPerBand() * kFullLineCells;

    double longitude = kStartLongitude;
    double latitude = kStartLatitude;
    int cellInBand = 0;  // cells already given in the current band
    int band = 0;        // bands already ended

    // What keeps `line`, read next, from its place in the grid; LineFault::None when it fits.
    constexpr LineFault FaultOf(std::string_view line) const {
        const LineKind kind = ClassifyLine(line);
        if (kind == LineKind::Inert) {
            return LineFault::NoCells;
        }
        if (kind == LineKind::Full && cellInBand + kFullLineCells > kFullCellsOfBand) {
            return LineFault::BandTooLong;
        }
        if (kind == LineKind::Closing && cellInBand != kFullCellsOfBand) {
            return LineFault::BandTooShort;
        }
        if (FieldOrigin(line) + 3 * static_cast<std::size_t>(CellsOf(kind)) > line.size()) {
            return LineFault::CellsMissing;
        }
        return LineFault::None;
    }

    // Reads one data line: calls `onCell(longitude, latitude, field, cellInBand)` for each of its cells in
    // order (cellInBand counts from 0 within the band), then ends the band after a closing line. A line
    // that FaultOf finds at fault is read as the rules read any line (fields cut short by its end, a band
    // running on); WalkTomsGrid reads none such.
    template <typename OnCell>
    void ReadLine(std::string_view line, OnCell&& onCell) {
        const LineKind kind = ClassifyLine(line);
        const int cells = CellsOf(kind);
        const std::size_t origin = FieldOrigin(line);
        for (int k = 0; k < cells; ++k) {
            longitude += kLongitudeStep;
            onCell(longitude, latitude, Field(line, origin, k), cellInBand);
            ++cellInBand;
        }
        EndLine(kind);
    }

    // Passes over a line of `kind` whose cells are read by other means: the walk stands after it as
    // ReadLine leaves it.
    void PassLine(LineKind kind) {
        const int cells = CellsOf(kind);
        longitude += kLongitudeStep * cells;  // multiples of 1/8: the same sum as one step at a time
        cellInBand += cells;
        EndLine(kind);
    }

  private:
    void EndLine(LineKind kind) {
        if (kind == LineKind::Closing) {
            latitude += kLatitudeStep;
            longitude = kStartLongitude;
            cellInBand = 0;
            ++band;
        }
    }
};

// Whether `line` is a data line that the TOMS rules read as a full line of 25 values where a band
// begins, as the first data line (line 4) of a file read by them is.
constexpr bool IsTomsFullLine(std::string_view line) {
    return ClassifyLine(line) == LineKind::Full && GridWalk{}.FaultOf(line) == LineFault::None &&
           IsPlainDataLine(line, kFullLineCells);
}

// The failure of a file of `count` lines, too few for a grid.
ConversionError TooFewGridLines(std::size_t count);

// The failure of the file `bytes` whose data line `index` (0-based), `line`, has `fault` where `walk`
// stands: the file's line count when it has too few lines for a grid (TooFewGridLines), else the line and
// what it holds.
ConversionError TomsLineFailure(std::string_view bytes, std::size_t index, std::string_view line,
                                const GridWalk& walk, LineFault fault);

// The failure of the file `bytes` at a data line whose text the rules would misread (`cause`, from
// DataLineFault): the file's line count when it has too few lines for a grid, else `cause`.
ConversionError TomsLineMisread(std::string_view bytes, FailureCause cause);

// Walks the data lines 3 to 2162 of `bytes` (a whole file) by the TOMS rules: calls
// onLine(std::size_t index, std::string_view line, GridWalk& walk) for each, in file order, with `walk`
// standing at the line's first cell; onLine reads the cells with walk.ReadLine. Lines after 2162 must be
// blank. The file must give the whole grid, 180 bands of 288 cells and no more: a line that would give
// another (GridWalk::FaultOf), or whose text the rules would misread (a data line's text, data_line.h),
// ends the walk with a ConversionError before onLine sees it. A file of fewer
// than 2163 lines fails with TooFewGridLines, at its first line at fault or after the lines there are.
// Returns the number of lines in the file.
template <typename OnLine>
std::size_t WalkTomsGrid(std::string_view bytes, OnLine&& onLine) {
    GridWalk walk;
    std::size_t index = 0;
    const std::size_t count = ForEachGridLine(bytes, [&](std::string_view line) {
        const std::size_t i = index++;
        if (i >= kFirstDataLine && i <= kLastDataLine) {
            if (const LineFault fault = walk.FaultOf(line); fault != LineFault::None) {
                throw TomsLineFailure(bytes, i, line, walk, fault);
            }
            const LineKind kind = ClassifyLine(line);
            if (!IsPlainDataLine(line, CellsOf(kind))) {
                const DataLinePlace place{i, CellsOf(kind), kind == LineKind::Closing, walk.band,
                                          walk.latitude};
                if (std::optional<FailureCause> cause = DataLineFault(line, place)) {
                    throw TomsLineMisread(bytes, std::move(*cause));
                }
            }
            onLine(i, line, walk);
        } else if (i > kLastDataLine && !IsBlankLine(line)) {
            throw ConversionError(TextAfterLastBand(line, i, kLastDataLine, kTomsBands));
        }
    });
    if (count < kGridLineCount) {
        throw TooFewGridLines(count);
    }
    return count;
}

}  // namespace varnolt
