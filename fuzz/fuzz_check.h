#pragma once

// The fuzz targets' checks: a broken invariant prints what broke and aborts, which libFuzzer reports as a
// crash with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace varnolt::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        Fail(what, detail);
    }
}

// Whether `field`, 3 characters, is well formed, written here plainly from the file layout: blanks, an
// optional '-' and at least one digit, right-aligned; or "***", an overflow.
inline bool IsWellFormedField(std::string_view field) {
    if (field.size() != 3) {
        return false;
    }
    if (field == "***") {
        return true;
    }
    std::size_t i = 0;
    while (i < 3 && field[i] == ' ') {
        ++i;
    }
    if (i < 3 && field[i] == '-') {
        ++i;
    }
    if (i == 3) {
        return false;
    }
    for (; i < 3; ++i) {
        if (field[i] < '0' || field[i] > '9') {
            return false;
        }
    }
    return true;
}

// Whether `value`, a row's Value in a table of codes, is what a well-formed field gives: the field with
// ".0" after it (no well-formed field holds a '.', so every one gets the suffix).
inline bool IsCodeValue(std::string_view value) {
    return value.size() == 5 && value.substr(3) == ".0" && IsWellFormedField(value.substr(0, 3));
}

// Whether `value`, a row's Value in a table of decoded quantities, is what a well-formed field gives: a
// number (digits with an optional '-', and a decimal part of digits), or nothing for a fill or an overflow.
inline bool IsDecodedValue(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    std::size_t i = value[0] == '-' ? 1 : 0;
    const std::size_t digits = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
        ++i;
    }
    if (i == digits) {
        return false;
    }
    if (i < value.size() && value[i] == '.') {
        const std::size_t decimals = ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
            ++i;
        }
        if (i == decimals) {
            return false;
        }
    }
    return i == value.size();
}

}  // namespace varnolt::fuzz
