#include "spin_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

namespace varnolt::win32 {

void SpinEdit::Attach(HWND edit, HWND arrows, int minimum, int maximum, std::function<wchar_t()> separator) {
    m_edit = edit;
    m_arrows = arrows;
    m_min = minimum;
    m_max = maximum;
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

int SpinEdit::Clamp(int value) const {
    return std::clamp(value, m_min, m_max);
}

int SpinEdit::Value() const {
    return ParseInteger(Text()).value_or(m_min);
}

void SpinEdit::SetValue(int value) {
    ::SetWindowTextW(m_edit, std::to_wstring(Clamp(value)).c_str());
}

void SpinEdit::Step(int delta) {
    const long long next = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(next, m_min, m_max)));
}

void SpinEdit::Correct() {
    if (const std::optional<int> number = ParseInteger(Text()); number && Clamp(*number) != *number) {
        SetValue(*number);
    }
}

std::optional<int> SpinEdit::ParseInteger(const std::wstring& text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9') {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool SpinEdit::IsAcceptedChar(wchar_t c, wchar_t separator) {
    if (c == L'\r') {
        return false;
    }
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == separator || c < 0x20 || c == 0x7F;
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
        case WM_CHAR:
            if (!IsAcceptedChar(static_cast<wchar_t>(wParam),
                                self->m_separator ? self->m_separator() : L'.')) {
                ::MessageBeep(MB_OK);
                return 0;
            }
            break;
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
