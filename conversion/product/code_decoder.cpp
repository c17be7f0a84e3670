/*
 * Decodes the short text fields of a grid into quantities with their exact decimal text.
 * DecodeField does the real work under the product's rule; the CodeDecoder constructor runs it
 * once for each combination of three symbols and stores the results. After that a field is mapped
 * to symbols, the symbols form a base-13 index, and the index picks the entry. FieldOfIndex goes
 * the other way, for showing a field when only its index was kept.
 */
#include "product/code_decoder.h"

#include <cstdio>
#include <string>

#include "base/name_text.h"

namespace varnolt {

namespace {

using text::IsDigit;

// Appends the decimal digits of `value` (not negative) to `out`.
void AppendDigits(std::string& out, long long value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", value);
    out.append(digits, static_cast<std::size_t>(n));
}

// mantissa x 10^scale (scale -1 or more) in plain decimal notation with the fewest digits.
std::string ExactText(long long mantissa, int scale) {
    std::string text;
    if (mantissa == 0) {
        return "0";
    }
    if (mantissa < 0) {
        text += '-';
        // The sign is already written, so the digits below come from a positive number; / and % on
        // a negative one would give negative digits.
        mantissa = -mantissa;
    }
    if (scale >= 0) {
        AppendDigits(text, mantissa);
        text.append(static_cast<std::size_t>(scale), '0');
        return text;
    }
    AppendDigits(text, mantissa / 10);
    // Tenths appear only when they are not zero: 5 with scale -1 gives "0.5", 30 gives "3".
    if (mantissa % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + mantissa % 10);
    }
    return text;
}

}  // namespace

DecodedCode DecodeField(Product product, std::string_view field) {
    DecodedCode decoded;
    std::size_t begin = 0;
    std::size_t end = field.size();
    // Only blanks are trimmed, at both ends. A blank inside, as in "1 2" or "- 5", fails the digit
    // test below.
    while (begin < end && field[begin] == ' ') {
        ++begin;
    }
    while (end > begin && field[end - 1] == ' ') {
        --end;
    }
    std::string_view text = field.substr(begin, end - begin);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) {
        return decoded;
    }
    long long magnitude = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return decoded;
        }
        magnitude = magnitude * 10 + (c - '0');
    }
    const ProductDescription& description = DescriptionOf(product);
    long long mantissa = negative ? -magnitude : magnitude;
    int scale = description.scale;
    switch (description.rule) {
        case DecodingRule::PowerOfTenCode:
            // The first of three digits is a power of ten, the last two a mantissa in tenths.
            if (negative || magnitude > 999) {
                return decoded;
            }
            if (magnitude != description.fillCode) {
                // 310 gives mantissa 10 and scale 2, so 1000. The largest scale is 8, from a
                // leading 9.
                mantissa = magnitude % 100;
                scale = static_cast<int>(magnitude / 100) - 1;
            }
            break;
        case DecodingRule::Linear:
            break;
    }
    decoded.number = true;
    decoded.code = static_cast<int>(negative ? -magnitude : magnitude);
    // Compared with the sign applied, so a negative fill code in the table matches too.
    decoded.fill = decoded.code == description.fillCode;
    if (decoded.fill) {
        return decoded;
    }
    double value = static_cast<double>(mantissa);
    for (int i = 0; i < scale; ++i) {
        value *= 10.0;
    }
    decoded.value = scale < 0 ? value / 10.0 : value;
    const std::string exact = ExactText(mantissa, scale);
    // The length is that of the whole text while the copy stops at 16 characters, so texts have to
    // fit: a sign, nine digits and a scale of up to 6 just do.
    decoded.textLength = static_cast<std::uint8_t>(exact.size());
    for (std::size_t i = 0; i < exact.size() && i < decoded.text.size(); ++i) {
        decoded.text[i] = exact[i];
    }
    return decoded;
}

const std::array<std::uint8_t, 256> CodeDecoder::kSymbol = [] {
    std::array<std::uint8_t, 256> symbols{};
    symbols[static_cast<unsigned char>(' ')] = 1;
    symbols[static_cast<unsigned char>('-')] = 2;
    for (int digit = 0; digit < 10; ++digit) {
        // Digits follow blank and "-", so '0' is symbol 3 and '9' is 12, the last of the 13.
        symbols[static_cast<unsigned char>('0' + digit)] = static_cast<std::uint8_t>(3 + digit);
    }
    return symbols;
}();

CodeDecoder::CodeDecoder(Product product) : product_(product), fillCode_(DescriptionOf(product).fillCode) {
    static constexpr char kSymbolChar[kSymbols] = {'\x01', ' ', '-', '0', '1', '2', '3',
                                                   '4',    '5', '6', '7', '8', '9'};
    for (std::size_t a = 0; a < kSymbols; ++a) {
        for (std::size_t b = 0; b < kSymbols; ++b) {
            for (std::size_t c = 0; c < kSymbols; ++c) {
                const char field[3] = {kSymbolChar[a], kSymbolChar[b], kSymbolChar[c]};
                // Fields with the '\x01' symbol get entries as well, all of them no number, so any
                // three bytes lead to a valid entry without a check.
                table_[(a * kSymbols + b) * kSymbols + c] = DecodeField(product, std::string_view(field, 3));
            }
        }
    }
}

std::uint16_t CodeDecoder::IndexOf(std::string_view field) const {
    if (field.size() > 3) {
        return kNoCodeIndex;
    }
    char padded[3] = {' ', ' ', ' '};
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Short fields move to the right: "7" fills only the last place and gets the index of "
        // 7".
        padded[3 - field.size() + i] = field[i];
    }
    std::size_t index = 0;
    for (const char c : padded) {
        index = index * kSymbols + kSymbol[static_cast<unsigned char>(c)];
    }
    return static_cast<std::uint16_t>(index);
}

std::array<char, 3> CodeDecoder::FieldOfIndex(std::uint16_t index) {
    // Same order as kSymbol, but symbol 0 is shown as "*", because the byte that was read is not
    // kept in the index.
    static constexpr char kShown[kSymbols] = {'*', ' ', '-', '0', '1', '2', '3',
                                              '4', '5', '6', '7', '8', '9'};
    std::array<char, 3> field{};
    // The remainder keeps an index beyond the table from giving a symbol out of range.
    std::size_t rest = index % kEntries;
    // The last character is the lowest base-13 digit, so the field fills from the right: 242 gives
    // 8 ('5'), then 5 ('2'), then 1 (blank), which is " 25".
    for (std::size_t i = field.size(); i-- > 0;) {
        field[i] = kShown[rest % kSymbols];
        rest /= kSymbols;
    }
    return field;
}

const DecodedCode& CodeDecoder::DecodeOther(std::string_view field) const {
    return table_[IndexOf(field)];
}

}  // namespace varnolt
