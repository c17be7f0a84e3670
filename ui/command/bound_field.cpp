/*
 * Reads the text of an integer field and applies the field's limits to it. ValueOf and Stepped
 * turn a failed parse into the minimum, while OnLeaving keeps it apart so that such text stays.
 */
#include "bound_field.h"

#include <algorithm>
#include <limits>

namespace varnolt::ui {

std::optional<int> ParseFieldInteger(std::u16string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    // One more than the largest int, so that "-2147483648" parses; the same digits without the
    // minus are refused after the loop.
    constexpr long long kLargestMagnitude = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (text[at] - u'0');
        // Checked at each digit, so magnitude cannot overflow however long the text is.
        if (magnitude > kLargestMagnitude) {
            return std::nullopt;
        }
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool IsAcceptedFieldChar(char16_t c, std::u16string_view separator) {
    if (c >= u'0' && c <= u'9') {
        return true;
    }
    if (c == u'+' || c == u'-' || (separator.size() == 1 && c == separator[0])) {
        return true;
    }
    return (c < 0x20 || c == 0x7F) && c != u'\r';
}

int FieldLimits::Clamp(int value) const {
    // std::clamp is undefined for a minimum above the maximum; such limits change nothing here.
    if (minimum < maximum) {
        return std::clamp(value, minimum, maximum);
    }
    return value;
}

int FieldLimits::ValueOf(std::u16string_view text) const {
    return ParseFieldInteger(text).value_or(minimum);
}

int FieldLimits::Stepped(std::u16string_view text, int delta) const {
    // Added in 64 bits, since 2147483647 + 1 overflows an int. With limits 0 to 90, "200" stepped
    // by -1 gives 199, then 90.
    const long long next = static_cast<long long>(ValueOf(text)) + delta;
    return Clamp(static_cast<int>(
        std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

std::optional<int> FieldLimits::OnLeaving(std::u16string_view text) const {
    const std::optional<int> number = ParseFieldInteger(text);
    if (number && Clamp(*number) != *number) {
        return Clamp(*number);
    }
    return std::nullopt;
}

}  // namespace varnolt::ui
