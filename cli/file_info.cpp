#include "file_info.h"

#include <charconv>
#include <cstdio>

#include "conversion_error.h"
#include "grid_lines.h"
#include "grid_walk.h"
#include "header_grid.h"
#include "number_format.h"
#include "progress_display.h"

namespace varnolt::cli {

namespace {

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
    double number = 0.0;
    const char* end = value.data() + value.size();
    const auto result = std::from_chars(value.data(), end, number, std::chars_format::fixed);
    if (value.empty() || result.ec != std::errc() || result.ptr != end) {
        ++info.others;
        return;
    }
    if (info.numbers == 0 || number < info.minimum) {
        info.minimum = number;
    }
    if (info.numbers == 0 || number > info.maximum) {
        info.maximum = number;
    }
    ++info.numbers;
}

// The text of a header line with control characters shown as \xNN, so that it stays on one line.
std::string Shown(std::string_view line) {
    std::string text = "\"";
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string Degrees(double value) {
    char text[kMaxFixed3Length];
    return std::string(text, FormatFixed3(value, '.', text));
}

std::string Number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Cells(std::int64_t count) {
    return Grouped(count) + (count == 1 ? " cell" : " cells");
}

}  // namespace

GridFileInfo ExamineGridBytes(std::string_view bytes, GridMode mode) {
    GridFileInfo info;
    const auto header = LeadingLines(bytes, 3);
    info.headerCount = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        info.headerLines[i] = std::string(header[i]);
    }
    try {
        info.choice = ChooseGrid(bytes, mode);
        if (info.choice.byDeclaration) {
            const HeaderGrid grid(info.choice.declaration);
            info.lineCount = WalkHeaderGrid(
                bytes, grid,
                [&](std::size_t, int, std::string_view line, std::size_t origin, int, int values) {
                    for (int k = 0; k < values; ++k) {
                        Count(info, line.substr(origin + 3 * k, 3));
                    }
                });
        } else {
            const GridLines lines{std::string(bytes), kGridLineCount};
            info.lineCount = lines.Count();
            GridWalk walk;
            for (std::size_t index = kFirstDataLine; index <= kLastDataLine; ++index) {
                walk.ReadLine(lines.At(index),
                              [&](double, double, std::string_view field, int) { Count(info, field); });
            }
        }
    } catch (const ConversionError& error) {
        info.problem = error.what();
    }
    return info;
}

std::string FormatGridFileInfo(const std::string& name, const GridFileInfo& info) {
    std::string text = name + "\n";
    for (std::size_t i = 0; i < info.headerCount; ++i) {
        text += "  line " + std::to_string(i + 1) + ": " + Shown(info.headerLines[i]) + "\n";
    }
    if (!info.choice.reason.empty()) {
        text += "  grid: " + info.choice.reason + "\n";
    }
    if (info.choice.byDeclaration) {
        const GridDeclaration& grid = info.choice.declaration;
        const HeaderGrid layout(grid);
        text += "  longitudes: " + std::to_string(layout.Columns()) + " from " +
                Degrees(layout.Longitude(0)) + " eastwards by " + Number(layout.LongitudeStep()) + "\n";
        text += "  latitudes: " + std::to_string(layout.Bands()) + " from " + Degrees(layout.Latitude(0)) +
                " northwards by " + Number(layout.LatitudeStep()) + "\n";
        text += "  layout: " + std::to_string(layout.LinesPerBand()) + " lines per band, the last with " +
                std::to_string(layout.ValuesOnLine(layout.LinesPerBand() - 1)) + " values; " +
                Grouped(static_cast<std::int64_t>(layout.LineCount())) + " lines in all\n";
    }
    if (info.lineCount > 0) {
        text += "  lines in the file: " + Grouped(static_cast<std::int64_t>(info.lineCount)) + "\n";
    }
    if (info.problem.empty()) {
        text += "  cells: " + Grouped(info.cells) + "\n";
        text += "  fill-like values: 0 in " + Cells(info.zeros) + ", 999 in " + Cells(info.nines) +
                ", *** in " + Cells(info.overflows) + "\n";
        if (info.numbers > 0) {
            text += "  value range: " + Number(info.minimum) + " to " + Number(info.maximum) + " (" +
                    Cells(info.numbers) + " other than 0, 999 and ***)\n";
        } else {
            text += "  value range: none (no cell other than 0, 999 and *** holds a number)\n";
        }
        if (info.others > 0) {
            text += "  other fields: " + Cells(info.others) + " that are not numbers (empty or other text)\n";
        }
    } else {
        text += "  problem: " + info.problem + "\n";
    }
    return text;
}

}  // namespace varnolt::cli
