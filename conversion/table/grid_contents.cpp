#include "table/grid_contents.h"

#include <cstddef>
#include <new>

#include "base/conversion_error.h"

namespace varnolt {

namespace {

GridContents ReadContents(std::string_view bytes, std::string_view fileName, const TableSettings& settings) {
    GridContents contents;
    for (const std::string_view line : LeadingLines(bytes, 3)) {
        contents.headerLines.emplace_back(line);
    }
    const std::string_view firstLine =
        contents.headerLines.empty() ? std::string_view() : std::string_view(contents.headerLines[0]);
    contents.product = ProductOfFile(bytes, fileName, settings.product);
    contents.date = DateOfFile(firstLine, fileName, settings.date);
    contents.choice = ChooseGrid(bytes, settings.grid);
    contents.geometry = GeometryOf(contents.choice);
    // Every cell of a declared grid takes three bytes of the file: a file too small for its grid is refused
    // before the cells are allocated, naming its first missing line, so that a declaration of a huge grid
    // in a small file costs nothing. A file large enough is split into lines once, by the walk below.
    if (contents.choice.byDeclaration &&
        static_cast<long long>(bytes.size() / 3) < contents.geometry.CellCount()) {
        HeaderGrid(contents.choice.declaration).CheckLineCount(ForEachGridLine(bytes, [](std::string_view) {
        }));
    }
    const CodeDecoder& decoder = contents.Decoder();
    const int columns = contents.geometry.columns;
    const int bands = contents.geometry.bands;
    try {
        contents.cells.assign(static_cast<std::size_t>(contents.geometry.CellCount()),
                              CodeDecoder::kNoCodeIndex);
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("not enough memory for a grid of " + std::to_string(columns) + " x " +
                          std::to_string(bands) + " cells");
    }
    const std::uint16_t zero = decoder.IndexOf("  0");
    std::int64_t zeros = 0;
    contents.lineCount =
        ForEachGridCell(bytes, contents.choice, [&](int column, int band, std::string_view field) {
            if (column < columns && band < bands) {
                const std::uint16_t index = decoder.IndexOf(field);
                contents.cells[static_cast<std::size_t>(band) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(column)] = index;
                zeros += index == zero ? 1 : 0;
            }
        });
    if (zeros > 0) {
        contents.zeros = {zeros, contents.geometry.CellCount()};
    }
    return contents;
}

}  // namespace

GridContents ReadGridContents(std::string_view bytes, std::string_view fileName,
                              const TableSettings& settings) {
    try {
        return ReadContents(bytes, fileName, settings);
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

}  // namespace varnolt
