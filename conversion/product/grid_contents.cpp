#include "product/grid_contents.h"

#include <array>
#include <cstddef>
#include <new>
#include <utility>

#include "base/conversion_error.h"

namespace varnolt {

namespace {

// One decoder for each row of the product table, in its order.
template <std::size_t... Row>
std::array<CodeDecoder, sizeof...(Row)> DecodersOfProducts(std::index_sequence<Row...>) {
    return {CodeDecoder(kProducts[Row].product)...};
}

}  // namespace

const CodeDecoder& DecoderFor(Product product) {
    static const std::array<CodeDecoder, kProducts.size()> decoders =
        DecodersOfProducts(std::make_index_sequence<kProducts.size()>());
    const auto row = static_cast<std::size_t>(product);
    return row < decoders.size() ? decoders[row] : decoders[static_cast<std::size_t>(Product::Unknown)];
}

namespace {

GridContents ReadContents(std::string_view bytes, std::string_view fileName, const GridReadOptions& options) {
    GridContents contents;
    for (const std::string_view line : LeadingLines(bytes, 3)) {
        contents.headerLines.emplace_back(line);
    }
    const std::string_view firstLine =
        contents.headerLines.empty() ? std::string_view() : std::string_view(contents.headerLines[0]);
    contents.product = ProductOfFile(bytes, fileName, options.productKey);
    contents.date = DateOfFile(firstLine, fileName, options.date);
    contents.choice = ChooseGrid(bytes, options.mode);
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
    contents.lineCount =
        ForEachGridCell(bytes, contents.choice, [&](int column, int band, std::string_view field) {
            if (column < columns && band < bands) {
                contents.cells[static_cast<std::size_t>(band) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(column)] = decoder.IndexOf(field);
            }
        });
    return contents;
}

}  // namespace

DateReading DateOfFile(std::string_view firstLine, std::string_view fileName,
                       const std::optional<GridDate>& given) {
    if (given) {
        DateReading reading;
        reading.date = given;
        reading.source = DateSource::Given;
        return reading;
    }
    return RecogniseDate(firstLine, fileName);
}

GridContents ReadGridContents(std::string_view bytes, std::string_view fileName,
                              const GridReadOptions& options) {
    try {
        return ReadContents(bytes, fileName, options);
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

}  // namespace varnolt
