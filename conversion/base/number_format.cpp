#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace varnolt {

std::size_t FormatFixed3(double value, char separator, char* out) {
    // Coordinates are multiples of 1/8, so value * 1000 is a whole number and exact: format it as an
    // integer with the separator before its last three digits.
    const double scaled = value * 1000.0;
    if (std::fabs(scaled) < 9.0e15 && scaled == std::trunc(scaled)) {
        auto thousandths = static_cast<std::int64_t>(scaled);
        char* p = out;
        if (thousandths < 0) {
            *p++ = '-';
            thousandths = -thousandths;
        }
        const std::int64_t whole = thousandths / 1000;
        const auto frac = static_cast<int>(thousandths % 1000);
        p = std::to_chars(p, p + 24, whole).ptr;
        *p++ = separator;
        *p++ = static_cast<char>('0' + frac / 100);
        *p++ = static_cast<char>('0' + frac / 10 % 10);
        *p++ = static_cast<char>('0' + frac % 10);
        return static_cast<std::size_t>(p - out);
    }
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    }
    // Other values: the shortest exact rounding to three decimals, then the separator put in place.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::size_t n = static_cast<std::size_t>(result.ptr - buffer);
    if (n > kMaxFixed3Length) {
        // Values beyond 1e44 do not occur in a grid; keep the leading digits in scientific form.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 3);
        n = static_cast<std::size_t>(result.ptr - buffer);
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = buffer[i] == '.' ? separator : buffer[i];
    }
    return n;
}

std::string DegreesText(double value, DegreeForm form) {
    char text[64];
    switch (form) {
        case DegreeForm::Fixed3:
            return std::string(text, FormatFixed3(value, '.', text));
        case DegreeForm::Shortest:
            break;
        case DegreeForm::TenDigits:
            std::snprintf(text, sizeof text, "%.10g", value);
            return text;
    }
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace varnolt
