/*
 * Builds the texts that describe a series of grid files as a whole. The first file supplies the
 * product, the geometry and the way it was read, while the last one supplies only the end date of
 * the title. Header lines may hold arbitrary bytes, so each passes through the UTF-8 repair before
 * it is put into a value. Nothing here keeps state between calls.
 */
#include "series/cube_attributes.h"

#include "series/cube_layout.h"

namespace varnolt::cube {

std::string ValidUtf8(std::string_view text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string valid;
    valid.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Stays 0 for a byte that can start no sequence: a stray continuation byte, C0, C1, or F5
        // and above.
        std::size_t length = 0;
        unsigned char low = 0x80;  // the allowed range of the second byte
        unsigned char high = 0xBF;
        if (byte < 0x80) {
            length = 1;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
            // would encode a surrogate.
            low = byte == 0xE0 ? 0xA0 : 0x80;
            high = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
            // U+10FFFF.
            low = byte == 0xF0 ? 0x90 : 0x80;
            high = byte == 0xF4 ? 0x8F : 0xBF;
        }
        // The length test comes first, so that the loop never reads past the end when a sequence
        // is cut off.
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (whole) {
            valid.append(text.substr(i, length));
            i += length;
        } else {
            valid += kReplacement;
            // Steps over one byte only, so the next is tried as a start of its own: Latin-1
            // "\xE9t" becomes U+FFFD and then "t".
            ++i;
        }
    }
    return valid;
}

std::string TrimmedLine(std::string_view line) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return std::string(line.substr(begin, line.find_last_not_of(' ') - begin + 1));
}

std::vector<GlobalAttribute> GlobalAttributes(const SeriesFile& first, const SeriesFile& last,
                                              std::size_t steps, const std::vector<std::string>& headerLines,
                                              const FrontEndTerms& terms) {
    std::string name(first.product.Name());
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    const std::string title =
        name + ", " + std::to_string(steps) + (first.date.Monthly() ? " monthly" : " daily") +
        (steps == 1 ? " grid" : " grids") + " from " + first.date.Text() + " to " + last.date.Text();
    const std::string firstLine = ValidUtf8(TrimmedLine(headerLines.empty() ? "" : headerLines[0]));
    std::string source = firstLine;
    if (steps > 1) {
        source = std::to_string(steps) + " grid files, the first with the first line \"" + firstLine +
                 "\"; the variables " + kInputFile.name + " and " + kInputFirstLine.name +
                 " give each time step's file and its first line";
    }
    std::string header;
    // Unlike the source text, these lines keep their outer blanks; a line break stands between
    // them, none after the last.
    for (std::size_t i = 0; i < headerLines.size(); ++i) {
        if (i > 0) {
            header += '\n';
        }
        header += ValidUtf8(headerLines[i]);
    }
    return {{"Conventions", kConventions},
            {"title", title},
            {"source", source},
            {"product", std::string(first.product.Key())},
            {"product_source", std::string(first.product.SourceText(terms))},
            {"date_source", std::string(first.dateReading.SourceText(terms))},
            {"grid", DescribeGeometry(first.geometry)},
            {"read_by", first.grid.byDeclaration ? "declaration" : "TOMS rules"},
            {"grid_reason", first.grid.Reason(terms)},
            {"header_lines", header}};
}

}  // namespace varnolt::cube
