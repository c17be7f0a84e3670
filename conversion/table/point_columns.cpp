#include "table/point_columns.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/name_text.h"
#include "base/number_format.h"

namespace varnolt {

namespace {

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// A value text of the table read as a number, as readers of tables read it: leading blanks skipped, then
// an optional sign, the rest wholly a number.
double ReadNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return kNoNumber;
    }
    return number;
}

}  // namespace

void PointColumns::Reserve(std::size_t rows) {
    id.reserve(rows);
    lon.reserve(rows);
    lat.reserve(rows);
    value.reserve(rows);
}

void PointColumns::Clear() {
    id.clear();
    lon.clear();
    lat.clear();
    value.clear();
    longitudes_.clear();
    known_.clear();
    latitude_ = 0.0;
    latitudeShown_ = 0.0;
    latitudeSet_ = false;
}

double PointColumns::AsWritten(double coordinate) {
    char text[kMaxFixed3Length];
    return ReadNumber(std::string_view(text, FormatFixed3(coordinate, '.', text)));
}

double PointColumns::FieldValue(std::string_view field, bool addDecimalSuffix) {
    // The usual field, blanks then an optional "-" and digits, read without forming its text.
    if (addDecimalSuffix && field.size() == 3) {
        std::size_t at = 0;
        while (at < 3 && field[at] == ' ') {
            ++at;
        }
        const bool negative = at < 3 && field[at] == '-';
        at += negative ? 1 : 0;
        if (at < 3) {
            int whole = 0;
            std::size_t digit = at;
            while (digit < 3 && text::IsDigit(field[digit])) {
                whole = whole * 10 + (field[digit] - '0');
                ++digit;
            }
            if (digit == 3) {
                const auto number = static_cast<double>(whole);
                return negative ? -number : number;
            }
        }
    }
    std::string text(field);
    if (addDecimalSuffix) {
        text += ".0";
    }
    return ReadNumber(text);
}

double PointColumns::DecodedValue(const DecodedCode& decoded) {
    if (!decoded.number || decoded.fill || decoded.textLength == 0) {
        return kNoNumber;
    }
    // The quantity is the double nearest its text (a whole number, or tenths divided once by ten), so it
    // reads back as itself; only the sign of a zero is taken from the text.
    if (decoded.value == 0.0) {
        return ReadNumber(decoded.Text());
    }
    return decoded.value;
}

}  // namespace varnolt
