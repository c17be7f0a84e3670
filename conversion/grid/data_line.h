#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/conversion_error.h"

namespace varnolt {

// What a data line of a grid file holds, by the TOMS rules and by a declared layout alike: a blank, then
// its values, each a field of 3 characters (blanks, an optional '-' and at least one digit, right-aligned;
// or "***", an overflow), then only blanks, or on the line that closes a band the band's latitude label
// ("   lat =  -89.5"), which must name that band's centre. After the last band only blank lines follow.

namespace data_line_detail {

// A field holds a value when its last byte is a digit, its first two are blanks, '-' or digits, and a first
// byte other than a blank comes before a digit: "  9", " 99", "999", " -9", "-99". Each byte's table gives
// bits that the field's three entries share (a bitwise AND that is not zero) only in those shapes.
enum FieldPosition { kFirst, kMiddle, kLast };

constexpr std::array<std::uint8_t, 256> FieldByteBits(FieldPosition position) {
    std::array<std::uint8_t, 256> bits{};
    for (std::size_t c = 0; c < bits.size(); ++c) {
        const bool blank = c == ' ';
        const bool minus = c == '-';
        const bool digit = c >= '0' && c <= '9';
        switch (position) {
            case kFirst:  // a blank goes with anything after it, '-' and a digit with a digit only
                bits[c] = blank ? 1 : minus || digit ? 2 : 0;
                break;
            case kMiddle:
                bits[c] = digit ? 3 : blank || minus ? 1 : 0;
                break;
            case kLast:
                bits[c] = digit ? 3 : 0;
                break;
        }
    }
    return bits;
}

inline constexpr std::array<std::uint8_t, 256> kFirstByte = FieldByteBits(kFirst);
inline constexpr std::array<std::uint8_t, 256> kMiddleByte = FieldByteBits(kMiddle);
inline constexpr std::array<std::uint8_t, 256> kLastByte = FieldByteBits(kLast);

}  // namespace data_line_detail

// Whether the 3 bytes at `field` hold a value: blanks, an optional '-' and digits, or "***".
constexpr bool IsValueField(const char* field) {
    using namespace data_line_detail;
    return (kFirstByte[static_cast<unsigned char>(field[0])] &
            kMiddleByte[static_cast<unsigned char>(field[1])] &
            kLastByte[static_cast<unsigned char>(field[2])]) != 0 ||
           (field[0] == '*' && field[1] == '*' && field[2] == '*');
}

constexpr bool IsLineBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether `line`, at least 1 + 3 * `values` characters long, is a plain data line: a blank, `values` fields
// that each hold a value, and nothing but blanks after them. A line that is not (one with a label, or a
// damaged one) is looked at by DataLineFault.
constexpr bool IsPlainDataLine(std::string_view line, int values) {
    if (line[0] != ' ') {
        return false;
    }
    const char* field = line.data() + 1;
    for (int k = 0; k < values; ++k, field += 3) {
        if (!IsValueField(field)) {
            return false;
        }
    }
    for (const char* const end = line.data() + line.size(); field != end; ++field) {
        if (!IsLineBlank(*field)) {
            return false;
        }
    }
    return true;
}

// A data line that must hold `values` fields, and whether it closes band `band` (0-based), centred at
// `latitude`, which its label must name.
struct DataLinePlace {
    std::size_t index = 0;  // the line's index in the file (0-based)
    int values = 0;
    bool closing = false;
    int band = 0;
    double latitude = 0.0;
};

// What keeps `line`, at least 1 + 3 * place.values characters long and no plain data line
// (IsPlainDataLine), from being the data line `place` says: nothing when it only carries a label that
// names its band's centre on the closing line. `of` ends the words of a band in a mismatch
// (" of the declared grid", or empty).
std::optional<FailureCause> DataLineFault(std::string_view line, const DataLinePlace& place,
                                          std::string_view of = {});

// Whether `line` is blank, as every line after the last band must be.
constexpr bool IsBlankLine(std::string_view line) {
    for (const char c : line) {
        if (!IsLineBlank(c)) {
            return false;
        }
    }
    return true;
}

// The failure of line `index` (0-based), which holds text after the last band, that of line `lastIndex`.
FailureCause TextAfterLastBand(std::string_view line, std::size_t index, std::size_t lastIndex, int bands);

// Reads a latitude label "lat = -89.5" (any letter case, any blanks); gives the value and the rounding of
// its text (half a unit of its last decimal).
bool ReadLatitudeLabel(std::string_view text, double& value, double& rounding);

// `text` in double quotes, its first 24 bytes shown with any byte other than printable ASCII as \xNN.
std::string QuotedLineText(std::string_view text);

}  // namespace varnolt
