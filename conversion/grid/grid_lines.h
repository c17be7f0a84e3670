#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"

namespace varnolt {

// Splits raw bytes into lines the way grid files are read: a line runs up to the first CR, LF or NUL;
// its terminator is one CR if present, then one LF if present (so CR, LF and CR LF each end one line,
// while LF CR ends a line and adds an empty one). A last line without terminator counts, a terminator at
// the very end adds no empty line, and a NUL ends the whole text. Nothing is trimmed.
// `visit(std::string_view line)` is called for each line in order; the number of lines is returned.
// The text of `bytes` as grid files are read: up to their first NUL, if there is one.
inline std::string_view TextBeforeNul(std::string_view bytes) {
    if (const auto* nul = static_cast<const char*>(std::memchr(bytes.data(), '\0', bytes.size()))) {
        return bytes.substr(0, static_cast<std::size_t>(nul - bytes.data()));
    }
    return bytes;
}

template <typename Visit>
std::size_t ForEachGridLine(std::string_view bytes, Visit&& visit) {
    // The NUL is found once here, so that no line is searched for one.
    bytes = TextBeforeNul(bytes);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::size_t count = 0;
    // The next LF at or after p (end when there is none), kept so that a file whose lines end in CR alone
    // is not searched to its end for every line.
    const char* nextLf = nullptr;
    while (p != end) {
        // The line ends at the first CR or LF: look for the LF first, then for a CR before it.
        if (nextLf == nullptr || nextLf < p) {
            const auto* lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            nextLf = lf != nullptr ? lf : end;
        }
        const char* stop = nextLf;
        if (const auto* cr =
                static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)))) {
            stop = cr;
        }
        visit(std::string_view(p, static_cast<std::size_t>(stop - p)));
        ++count;
        p = stop;
        if (p != end && *p == '\r') {
            ++p;
        }
        if (p != end && *p == '\n') {
            ++p;
        }
    }
    return count;
}

// The number of lines ForEachGridLine finds in `bytes`, counted without splitting them.
std::size_t CountGridLines(std::string_view bytes);

// A NUL byte, which ends the text of a file where it stands (see ForEachGridLine).
struct NulByte {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based
};
// The first NUL byte of `bytes`, when it holds one.
std::optional<NulByte> FindNulByte(std::string_view bytes);

// A failure to read the grid in `bytes`: `error` itself, or, when a NUL byte cut the text short, `error`
// with where that byte stands (its cause speaks of the text as the NUL left it).
ConversionError WithNulByte(std::string_view bytes, const ConversionError& error);

// All lines of `bytes`, views into it.
std::vector<std::string_view> SplitGridLines(std::string_view bytes);

}  // namespace varnolt
