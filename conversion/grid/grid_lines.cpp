#include "grid/grid_lines.h"

#include "base/byte_counting.h"
#include "base/conversion_error.h"

namespace varnolt {

std::optional<NulByte> FindNulByte(std::string_view bytes) {
    const std::size_t at = bytes.find('\0');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view before = bytes.substr(0, at);
    std::string_view last;
    const std::size_t lines = ForEachGridLine(before, [&](std::string_view line) { last = line; });
    // Text before the NUL that ends in a line end puts the NUL at the start of the next line.
    const bool lineStart = before.empty() || before.back() == '\n' || before.back() == '\r';
    if (lineStart) {
        return NulByte{lines + 1, 1};
    }
    return NulByte{lines, last.size() + 1};
}

ConversionError WithNulByte(std::string_view bytes, const ConversionError& error) {
    const std::optional<NulByte> nul = FindNulByte(bytes);
    if (!nul) {
        return error;
    }
    FailureCause cause = error.Cause();
    cause.nulLine = nul->line;
    cause.nulColumn = nul->column;
    return ConversionError(std::move(cause));
}

std::size_t CountGridLines(std::string_view bytes) {
    bytes = TextBeforeNul(bytes);
    // Every CR and every LF ends a line, but an LF right after a CR ends the same line; a last line without
    // either counts too.
    const ByteCounts counts = CountBytes(bytes.data(), bytes.size(), '\r', '\n');
    std::size_t lines = counts.first + counts.second - counts.pairs;
    if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') {
        ++lines;
    }
    return lines;
}

std::vector<std::string_view> SplitGridLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    ForEachGridLine(bytes, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

}  // namespace varnolt
