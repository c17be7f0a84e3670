#pragma once

// Letter case and words in the text of first lines and file names.

#include <string>
#include <string_view>

namespace varnolt::text {

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = Lower(c);
    }
    return lowered;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// True when `word` (lower case) stands in `lowered` as a whole word: no letter or digit touches it.
inline bool HasWord(std::string_view lowered, std::string_view word) {
    for (std::size_t at = lowered.find(word); at != std::string_view::npos; at = lowered.find(word, at + 1)) {
        const bool before = at == 0 || !(IsLetter(lowered[at - 1]) || IsDigit(lowered[at - 1]));
        const std::size_t end = at + word.size();
        const bool after = end == lowered.size() || !(IsLetter(lowered[end]) || IsDigit(lowered[end]));
        if (before && after) {
            return true;
        }
    }
    return false;
}

// True when the first line (lower case) holds one of `words`.

}  // namespace varnolt::text

namespace varnolt {

// The text with every blank (space) removed.
inline std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ') {
            kept += c;
        }
    }
    return kept;
}

}  // namespace varnolt
