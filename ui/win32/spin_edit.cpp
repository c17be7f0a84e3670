#include "spin_edit.h"

#include <commctrl.h>

#include <optional>
#include <string_view>

namespace varnolt::win32 {

namespace {

// The text of a control as the rules of the fields read it: UTF-16, as wchar_t is on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
std::u16string_view Utf16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

void SpinEdit::Attach(HWND edit, HWND arrows, int minimum, int maximum, std::function<wchar_t()> separator) {
    m_edit = edit;
    m_arrows = arrows;
    m_limits = {minimum, maximum};
    m_separator = std::move(separator);
    // The range only orients the arrows (up steps up); the number shown is the field's own text.
    ::SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    ::SetWindowSubclass(edit, &SpinEdit::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

std::wstring SpinEdit::Text() const {
    const int length = ::GetWindowTextLengthW(m_edit);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(m_edit, text.data(), length + 1)));
    return text;
}

int SpinEdit::Value() const {
    return m_limits.ValueOf(Utf16(Text()));
}

void SpinEdit::SetValue(int value) {
    ::SetWindowTextW(m_edit, std::to_wstring(m_limits.Clamp(value)).c_str());
}

void SpinEdit::Step(int delta) {
    SetValue(m_limits.Stepped(Utf16(Text()), delta));
}

void SpinEdit::Correct() {
    if (const std::optional<int> corrected = m_limits.OnLeaving(Utf16(Text()))) {
        SetValue(*corrected);
    }
}

LRESULT CALLBACK SpinEdit::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR selfPointer) {
    auto* self = reinterpret_cast<SpinEdit*>(selfPointer);
    switch (message) {
        case WM_GETDLGCODE:
            // Enter comes to the field (and is refused there) rather than to the dialog.
            if (lParam != 0 && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
                reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) {
                return DLGC_WANTALLKEYS;
            }
            break;
        case WM_CHAR: {
            const wchar_t separator = self->m_separator ? self->m_separator() : L'.';
            if (!varnolt::ui::IsAcceptedFieldChar(static_cast<char16_t>(wParam),
                                                  Utf16(std::wstring_view(&separator, 1)))) {
                ::MessageBeep(MB_OK);
                return 0;
            }
            break;
        }
        case WM_KILLFOCUS:
            self->Correct();
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(hwnd, &SpinEdit::EditProc, 1);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace varnolt::win32
