#pragma once

// The integer spin edit of the bounds fields, which the native up-down control does not match: an edit
// box over the rules of the bound fields (bound_field.h): its text is kept as typed or pasted and read as
// the integer in it even outside the limits (text that is no integer reads as the minimum); the arrows and
// the Up and Down keys step by 1 within the limits; typing takes what the rules accept and beeps at
// anything else; a number outside the limits is corrected to the nearest limit only when the focus leaves
// the field. The native edit box and up-down control (without its own number in the text) do the rest.
#include <windows.h>

#include <functional>
#include <string>

#include "bound_field.h"

namespace varnolt::win32 {

class SpinEdit {
  public:
    // Takes over `edit` and its arrows `arrows` (an up-down control whose buddy is `edit`); `separator`
    // gives the user's decimal separator at the moment of a key press.
    void Attach(HWND edit, HWND arrows, int minimum, int maximum, std::function<wchar_t()> separator);

    HWND Edit() const { return m_edit; }
    HWND Arrows() const { return m_arrows; }
    int Minimum() const { return m_limits.minimum; }
    int Maximum() const { return m_limits.maximum; }

    // The integer in the text, unchanged even outside the limits; the minimum for any other text.
    int Value() const;
    // Shows `value`, brought within the limits.
    void SetValue(int value);
    // One step of `delta` from Value(), within the limits.
    void Step(int delta);
    // What the field does when the focus leaves it: a number outside the limits becomes the nearest limit.
    void Correct();

  private:
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    std::wstring Text() const;

    HWND m_edit = nullptr;
    HWND m_arrows = nullptr;
    varnolt::ui::FieldLimits m_limits;
    std::function<wchar_t()> m_separator;
};

}  // namespace varnolt::win32
