/*
 * Examines a grid file without converting it and words the findings as indented text.
 * ExamineGridBytes gathers the header lines, date, product, grid and cell tallies into a
 * GridFileInfo, and FormatGridFileInfo turns that into the report. A ConversionError on the way
 * does not discard the findings: it is kept as the problem, next to whatever was established
 * before it. The formatter therefore has to test which parts were reached before it prints them.
 */
#include "file_info.h"

#include <charconv>
#include <cstdio>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "grid/grid_lines.h"
#include "grid/grid_walk.h"
#include "grid/header_grid.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "progress_display.h"
#include "table/grid_contents.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// Each field adds one to cells and one to exactly one of zeros, nines, overflows, others and
// numbers. The codes are compared as text without blanks, so " 0" is a zero, while "0.0" goes on
// to be parsed and counts as a number.
void Count(GridFileInfo& info, std::string_view field) {
    ++info.cells;
    const std::string value = WithoutBlanks(field);
    if (value == "0") {
        ++info.zeros;
        return;
    }
    if (value == "999") {
        ++info.nines;
        return;
    }
    if (value == "***") {
        ++info.overflows;
        return;
    }
    // The whole field has to be a number in fixed notation. Parsing "12x" stops at the x and "1e5"
    // at the e, so the end is not reached and both are counted among the others.
    double number = 0.0;
    const char* end = value.data() + value.size();
    const auto result = std::from_chars(value.data(), end, number, std::chars_format::fixed);
    if (value.empty() || result.ec != std::errc() || result.ptr != end) {
        ++info.others;
        return;
    }
    // While numbers is still 0, the first number sets both ends of the range, whatever they held
    // before; this is why the count goes up last. Fields of 250, 310 and 180 leave a minimum of
    // 180 and a maximum of 310.
    if (info.numbers == 0 || number < info.minimum) {
        info.minimum = number;
    }
    if (info.numbers == 0 || number > info.maximum) {
        info.maximum = number;
    }
    ++info.numbers;
}

// Header lines longer than this are shown cut, with their length.
constexpr std::size_t kShownCharacters = 200;

// The text of a header line with control characters shown as \xNN, so that it stays on one line; a long
// line shows its first 200 bytes and its length.
std::string Shown(std::string_view line) {
    std::string text = "\"";
    // The cut counts bytes of the line itself, before escaping, so the shown text can be up to
    // four times as long. substr takes a shorter line whole.
    for (const char c : line.substr(0, kShownCharacters)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned values they are copied unchanged. A tab, 0x09, becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    text += "\"";
    if (line.size() > kShownCharacters) {
        text += "... (the first " + std::to_string(kShownCharacters) + " of " +
                Grouped(static_cast<std::int64_t>(line.size())) + " characters)";
    }
    return text;
}

// A number as short as reads back the same: the degrees' shortest form, which fits any quantity.
std::string Number(double value) {
    return DegreesText(value, DegreeForm::Shortest);
}

// The limit on departures described one by one; the report gives the remainder as a number.
constexpr std::size_t kShownDepartures = 10;

std::string HowRecognised(const ProductInfo& product) {
    switch (product.source) {
        case ProductSource::FirstLine:
            return " (recognised by the first line)";
        case ProductSource::FileName:
            return " (recognised by the file name)";
        case ProductSource::Override:
            return " (as --product asks)";
        case ProductSource::Conflicting:
            return " (the first line names more than one product: " + product.conflict +
                   "; --product names the file's)";
        // Leaves the switch for the closing return, which says that nothing named the product.
        case ProductSource::Default:
            break;
    }
    return " (neither the first line nor the file name names one)";
}

std::string Cells(std::int64_t count) {
    return Grouped(count) + (count == 1 ? " cell" : " cells");
}

}  // namespace

GridFileInfo ExamineGridBytes(std::string_view bytes, std::string_view fileName,
                              const TableSettings& settings) {
    GridFileInfo info;
    const auto header = LeadingLines(bytes, 3);
    info.headerCount = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        info.headerLines[i] = std::string(header[i]);
    }
    // The date is settled outside the try block, before the product and the grid, so the report
    // can give it even for a file that a conversion refuses. A file without lines passes an empty
    // first line.
    info.date = DateOfFile(info.headerCount > 0 ? std::string_view(info.headerLines[0]) : std::string_view(),
                           fileName, settings.date);
    // The order matters: the grid must be chosen before its departures can be sought, and the
    // product must be known before its decoder is fetched. What was stored before an exception
    // stays in info. If the walk itself throws, the tallies cover only part of the file and
    // lineCount is not assigned.
    try {
        info.product = ProductOfFile(bytes, fileName, settings.product);
        info.choice = ChooseGrid(bytes, settings.grid);
        // The test is whether the file declares a grid, not whether that declaration was chosen,
        // which byDeclaration tells the formatter.
        if (info.choice.declared) {
            info.departures =
                FindLayoutDepartures(bytes, info.choice.declaration, kShownDepartures, info.departureCount);
        }
        const CodeDecoder& decoder = DecoderFor(info.product.product);
        // Each field is tallied twice: Count sorts its raw text, and the decoder then gives the
        // product's reading of it. The raw and decoded ranges are thus independent, and a field
        // that is neither fill nor number to the decoder enters only the raw tallies.
        info.lineCount = ForEachGridCell(bytes, info.choice, [&](int, int, std::string_view field) {
            Count(info, field);
            const DecodedCode& code = decoder.Decode(field);
            if (code.fill) {
                ++info.fills;
            } else if (code.number) {
                // As in Count, the first decoded value sets both ends of the range.
                if (info.decoded == 0 || code.value < info.lowest) {
                    info.lowest = code.value;
                }
                if (info.decoded == 0 || code.value > info.highest) {
                    info.highest = code.value;
                }
                ++info.decoded;
            }
        });
    } catch (const ConversionError& error) {
        info.problem = error.Worded(kToolTerms);
    }
    return info;
}

// Findings are printed in the order in which they help to explain a refusal: header, grid, product
// and date come whether or not there is a problem, and the cell tallies only without one.
std::string FormatGridFileInfo(const std::string& name, const GridFileInfo& info) {
    std::string text = name + "\n";
    for (std::size_t i = 0; i < info.headerCount; ++i) {
        text += "  line " + std::to_string(i + 1) + ": " + Shown(info.headerLines[i]) + "\n";
    }
    // The reason is still None when the examination failed before a grid was chosen; there is then
    // no layout to describe.
    if (info.choice.why != GridReason::None) {
        text += "  grid: " + info.choice.Reason(kToolTerms) + "\n";
    }
    if (const std::string warning = info.choice.Warning(kToolTerms); !warning.empty()) {
        text += "  grid warning: " + warning + "\n";
    }
    if (info.choice.why != GridReason::None) {
        // Without a chosen declaration the layout printed is the TOMS one, even if the file
        // declares another.
        const HeaderGrid layout(info.choice.byDeclaration ? info.choice.declaration : TomsDeclaration());
        text += "  longitudes: " + Grouped(layout.Columns()) + " from " +
                DegreesText(layout.Longitude(0), DegreeForm::Fixed3) + " eastwards by " +
                Number(layout.LongitudeStep()) + "\n";
        text += "  latitudes: " + Grouped(layout.Bands()) + " from " +
                DegreesText(layout.Latitude(0), DegreeForm::Fixed3) + " northwards by " +
                Number(layout.LatitudeStep()) + "\n";
        // Lines of a band are numbered from 0, so the last is LinesPerBand() - 1.
        text += "  layout: " + Grouped(layout.LinesPerBand()) + " lines per band, the last with " +
                Grouped(layout.ValuesOnLine(layout.LinesPerBand() - 1)) + " values; " +
                Grouped(static_cast<std::int64_t>(layout.LineCount())) + " lines in all\n";
    }
    if (info.lineCount > 0) {
        text += "  lines in the file: " + Grouped(static_cast<std::int64_t>(info.lineCount)) + "\n";
    }
    if (info.departureCount > 0) {
        text += "  lines departing from the declared layout: " +
                Grouped(static_cast<std::int64_t>(info.departureCount)) + "\n";
        for (const LayoutDeparture& departure : info.departures) {
            text += "    " + departure.problem + "\n";
        }
        // With 37 departures found and 10 of them listed, the closing line says "and 27 more".
        if (info.departureCount > info.departures.size()) {
            text += "    ... and " +
                    Grouped(static_cast<std::int64_t>(info.departureCount - info.departures.size())) +
                    " more\n";
        }
    }
    const ProductInfo& product = info.product;
    text += "  product: " + std::string(product.Name()) + HowRecognised(product) + "\n";
    if (info.date.date) {
        text += "  date: " + info.date.date->Text() +
                (info.date.date->Monthly() ? " (monthly)" : " (daily)") + ", from the " +
                std::string(info.date.SourceText(kToolTerms)) + "\n";
        // The two warnings only report a disagreement; the date printed above stays the one in
        // use.
        if (info.date.nameDisagrees) {
            text += "  date warning: the file name says " + info.date.nameDisagrees->Text() +
                    "; the first line's date is used\n";
        }
        if (info.date.dayOfYearDisagrees) {
            text += "  date warning: the first line's day of the year " +
                    std::to_string(*info.date.dayOfYearDisagrees) + " is not that of " +
                    info.date.date->Text() + "; the date is used\n";
        }
    } else {
        // A specific problem with the date takes precedence over the general statement that none
        // was given.
        text += "  date: unknown (" +
                (info.date.problem.empty() ? std::string("neither the first line nor the file name gives one")
                                           : info.date.problem) +
                "; --date sets one)\n";
    }
    text += "  units: " + (product.units.empty() ? std::string("none") : std::string(product.units)) + "\n";
    text += "  fill code: " + std::to_string(product.fillCode) + "\n";
    // After a problem the tallies may stem from a walk that broke off, so they are left out and
    // the problem is printed in their place.
    if (info.problem.empty()) {
        text += "  cells: " + Grouped(info.cells) + "\n";
        text += "  fill-like values: 0 in " + Cells(info.zeros) + ", 999 in " + Cells(info.nines) +
                ", *** in " + Cells(info.overflows) + "\n";
        if (const std::string hint =
                ZeroFillHint(info.product, {info.zeros, info.cells}, true, kToolNamingOzone);
            !hint.empty()) {
            text += "  hint: " + hint + "\n";
        }
        // Without a single number the minimum and maximum were never set from the file, so the
        // report says so instead of printing them. The decoded range below is guarded in the same
        // way.
        if (info.numbers > 0) {
            text += "  value range: " + Number(info.minimum) + " to " + Number(info.maximum) + " (" +
                    Cells(info.numbers) + " other than 0, 999 and ***)\n";
        } else {
            text += "  value range: none (no cell other than 0, 999 and *** holds a number)\n";
        }
        if (info.decoded > 0) {
            text += "  decoded range: " + Number(info.lowest) + " to " + Number(info.highest) +
                    (product.units.empty() ? std::string() : " " + std::string(product.units)) + " (" +
                    Cells(info.decoded) + "; " + Cells(info.fills) + " of fill)\n";
        } else {
            text += "  decoded range: none (" + Cells(info.fills) + " of fill)\n";
        }
        if (info.others > 0) {
            text += "  other fields: " + Cells(info.others) + " that are not numbers (empty or other text)\n";
        }
    } else {
        text += "  problem: a conversion refuses this file: " + info.problem + "\n";
    }
    return text;
}

}  // namespace varnolt::cli
