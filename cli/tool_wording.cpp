/*
 * Words messages, failures and durations as text; the functions share no state and each returns a
 * new string.
 */
#include "tool_wording.h"

#include <cstdio>
#include <new>

namespace varnolt::cli {

std::string ToolMessage(const std::string& text) {
    return "varnolt-convert: " + text;
}

std::string ToolCause(const std::exception& error) {
    // Tested by type first, so bad_alloc never reaches WordedFailure.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "not enough memory";
    }
    return WordedFailure(error, kToolTerms);
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace varnolt::cli
