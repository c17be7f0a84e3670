#pragma once

// The rules of the integer fields of the bounds, over their text as UTF-16, whichever toolkit shows them:
// the Qt window's spin edit and the Win32 window's edit box with its up-down control both follow these.
// A field's text is kept as typed or pasted and read as the integer in it, even outside the limits; text
// that is no integer reads as the minimum. The arrows step within the limits, and a number outside them is
// corrected to the nearest limit only when the focus leaves the field.
#include <optional>
#include <string_view>

namespace varnolt::ui {

// The decimal integer in `text`: an optional sign and digits, nothing else (no blank), within 32 bits.
std::optional<int> ParseFieldInteger(std::u16string_view text);

// Whether typing `c` into a field is accepted: the digits, "+", "-", the user's decimal separator
// `separator` (when it is one character) and the control characters (below 32, and DEL) except Enter (CR).
bool IsAcceptedFieldChar(char16_t c, std::u16string_view separator);

// The limits of one field and what they do to its value. Equal limits (a field not given any) limit
// nothing.
struct FieldLimits {
    int minimum = 0;
    int maximum = 0;

    // `value` brought within the limits.
    int Clamp(int value) const;
    // The value of a field that shows `text`: the integer in it, even outside the limits; the minimum for
    // any other text.
    int ValueOf(std::u16string_view text) const;
    // The value one step of `delta` from ValueOf(text), within the limits.
    int Stepped(std::u16string_view text, int delta) const;
    // What a field that shows `text` shows when the focus leaves it: the nearest limit for a number outside
    // the limits; nothing (the text stays) for a number within them and for text that is no integer.
    std::optional<int> OnLeaving(std::u16string_view text) const;
};

}  // namespace varnolt::ui
