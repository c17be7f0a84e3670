/*
 * Splits a file's bytes into lines, counts them all and keeps views of the first ones, as many as
 * the caller asks for. ForEachGridLine does the splitting throughout, so line numbers agree
 * between GridLines, SplitGridLines and the NUL search. GridLines either owns the bytes or,
 * through Viewing, refers to the caller's.
 */
#include "grid_lines.h"

#include <new>

#include "conversion_error.h"
#include "input_loading.h"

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

// The views point into `bytes`, which must outlive the result.
std::vector<std::string_view> SplitGridLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    ForEachGridLine(bytes, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

GridLines::GridLines(std::string bytes, std::size_t retained) : bytes_(std::move(bytes)) {
    // Splits the member, not the parameter, which has been moved from; the views must refer to
    // storage this object holds.
    Split(bytes_, retained);
}

GridLines GridLines::Viewing(std::string_view bytes, std::size_t retained) {
    GridLines lines;
    // bytes_ stays empty here, so the caller must keep `bytes` alive while the lines are read.
    lines.Split(bytes, retained);
    return lines;
}

void GridLines::Split(std::string_view bytes, std::size_t retained) {
    count_ = ForEachGridLine(bytes, [&](std::string_view line) {
        if (lines_.size() < retained) {
            lines_.push_back(line);
        }
    });
}

std::string_view GridLines::At(std::size_t index) const {
    if (index >= count_) {
        throw ConversionError("input has " + std::to_string(count_) + " lines; line " +
                              std::to_string(index + 1) + " does not exist");
    }
    // With 3 lines retained of 2163, At(2) succeeds, At(3) fails here, and At(2163) fails above as
    // past the end.
    if (index >= lines_.size()) {
        throw ConversionError("line " + std::to_string(index + 1) + " of the input was not kept");
    }
    return lines_[index];
}

void GridLines::Release() noexcept {
    // Swapping with empty temporaries gives the memory back, where clear() could keep the
    // capacity. The views go before the bytes they refer to.
    std::vector<std::string_view>().swap(lines_);
    std::string().swap(bytes_);
    count_ = 0;
}

GridLines LoadGridLines(const std::string& path, std::size_t retained) {
    std::string bytes = ReadWholeFile(path);
    try {
        return GridLines(std::move(bytes), retained);
    } catch (const std::bad_alloc&) {
        // Running out of memory while splitting is reported as a conversion failure that names the
        // file.
        throw ConversionError("not enough memory to load input file '" + path + "'");
    }
}

}  // namespace varnolt
