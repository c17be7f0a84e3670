/*
 * Words the failures of a reading by the TOMS rules. The functions return a ConversionError and
 * leave the throwing to the caller. Both TomsLineFailure and TomsLineMisread count the lines of
 * the whole text first, so that a file too short for the grid is reported by TooFewGridLines
 * rather than by whichever line went wrong first.
 */
#include "grid/grid_walk.h"

namespace varnolt {

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a band of the 288 x 180 grid is 11 lines of 25 cells and a closing line of 13"
std::string BandRule() {
    return "a band of the " + TomsShape() + " grid is " + std::to_string(kTomsGrid.FullLinesPerBand()) +
           " lines of " + std::to_string(kFullLineCells) + " cells and a closing line of " +
           std::to_string(kClosingLineCells);
}

}  // namespace

ConversionError TooFewGridLines(std::size_t count) {
    // The failure is placed at count + 1, the first line that is not there.
    return ConversionError(FailureCause{
        Failure::TooFewLines, count + 1, 0,
        "input has " + std::to_string(count) + " lines; a grid needs " + std::to_string(kGridLineCount)});
}

// `line` must be a view into `bytes`, since its end is compared by address below. `walk` must
// stand as it was before this line was passed: the messages take its cellInBand as the cells
// already read.
ConversionError TomsLineFailure(std::string_view bytes, std::size_t index, std::string_view line,
                                const GridWalk& walk, LineFault fault) {
    // A file too short for any grid fails as such, wherever its lines first depart from the grid.
    if (const std::size_t count = CountGridLines(bytes); count < kGridLineCount) {
        return TooFewGridLines(count);
    }
    // The kind of the line follows from its length without trailing blanks (ClassifyLine).
    const std::size_t length = LengthBeforeTrailingBlanks(line);
    std::string holds = "holds " + Counted(length, "character", "characters");
    if (length < line.size()) {
        holds += " and " + Counted(line.size() - length, "trailing blank", "trailing blanks");
    }
    const std::string band = "band " + std::to_string(walk.band + 1);
    FailureCause cause{Failure::NotTomsGrid, index + 1, 0, {}};
    switch (fault) {
        case LineFault::NoCells:
            cause.detail = holds + ", a length that gives no cell, inside " + band + "; " + BandRule();
            break;
        case LineFault::BandTooLong:
            // Eleven lines of 25 make 275 cells, so the band lacks only its closing 13 to reach
            // 288; another full line would overrun it.
            cause.detail = holds + ", a line of " + std::to_string(kFullLineCells) + " cells, where " + band +
                           " has its " + std::to_string(walk.cellInBand) + " and needs its closing line of " +
                           std::to_string(kClosingLineCells);
            break;
        case LineFault::BandTooShort:
            // After ten full lines, for example, closing here would leave 250 + 13 = 263 cells of
            // the 288.
            cause.detail =
                holds + ", a closing line, which would end " + band + " with " +
                Counted(static_cast<std::size_t>(walk.cellInBand + kClosingLineCells), "cell", "cells") +
                "; a band of the " + TomsShape() + " grid has " + std::to_string(kTomsGrid.columns);
            break;
        case LineFault::CellsMissing: {
            const int cells = CellsOf(ClassifyLine(line));
            const std::size_t origin = FieldOrigin(line);
            // Blanks after the last whole field are no part of a value.
            const std::size_t whole = length > origin ? (length - origin) / 3 : 0;
            // Only whole fields count: 59 characters after the origin hold 19, so a line of 25
            // cells lacks 6. The test against the origin above keeps the unsigned subtraction from
            // wrapping on a very short line.
            const std::size_t missing = static_cast<std::size_t>(cells) - whole;
            const std::string which = Counted(missing, "cell", "cells") + " of " + band +
                                      (missing == 1 ? " is missing" : " are missing");
            cause.column = line.size() + 1;
            const std::string_view text = TextBeforeNul(bytes);
            // The addresses match only when the text stops at this line without a line end, which
            // points to a file cut off in mid-line. A NUL counts as the end of the text too.
            // Elsewhere the line itself is too short, and the message gives the length it needs.
            if (line.data() + line.size() == text.data() + text.size()) {
                cause.what = Failure::FileCut;
                cause.detail = which;
            } else {
                cause.detail = holds + ", where its " + std::to_string(cells) + " cells need " +
                               std::to_string(origin + 3 * static_cast<std::size_t>(cells)) + ": " + which;
            }
            break;
        }
        case LineFault::None:
            break;
    }
    return ConversionError(std::move(cause));
}

ConversionError TomsLineMisread(std::string_view bytes, FailureCause cause) {
    // With enough lines in the file, the caller's cause is passed on unchanged.
    if (const std::size_t count = CountGridLines(bytes); count < kGridLineCount) {
        return TooFewGridLines(count);
    }
    return ConversionError(std::move(cause));
}

}  // namespace varnolt
