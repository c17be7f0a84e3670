/*
 * Runs the converter's main window as a Win32 dialog, with its message boxes, file dialogs and
 * hidden about box. MainProc ties the dialog to its object and passes messages to OnMessage, which
 * sends control notifications through OnCommand to the click handlers. The handlers exchange data
 * with m_command and the map window, both of which work with the text and state of the controls.
 * Since messages are also handled in nested loops, handlers can run inside one another; m_modal,
 * m_busyCursor and the pending close in m_command keep such cases in order.
 */
#include "main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <exception>
#include <vector>

#include "file_names.h"
#include "files/file_naming.h"
#include "files/file_platform.h"
#include "map_window.h"
#include "resource.h"
#include "window_rules.h"

namespace varnolt::win32 {

namespace {

// The dialogs of the program, which the message loops give their keyboard messages to.
std::vector<HWND>& Dialogs() {
    // Created at first use and shared by every message loop; OnCreate adds the main window and the
    // about box, and WM_DESTROY takes both out again.
    static std::vector<HWND> dialogs;
    return dialogs;
}

// A null name gives the module of the executable, where the dialogs, strings and limits are looked
// up.
HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

// A dialog's filter list (window_rules.h) as Windows takes it: text, patterns, ..., each ended by a null
// character.
std::wstring FilterText(const std::vector<ui::FileFilter>& filters) {
    // The list must end with two nulls: the last patterns bring one and c_str() adds the other.
    // One filter "Text" with "*.txt" is stored as Text, null, *.txt, null.
    std::wstring text;
    for (const ui::FileFilter& filter : filters) {
        text += Wide(filter.text);
        text += L'\0';
        text += Wide(filter.patterns);
        text += L'\0';
    }
    return text;
}

// The user's Documents folder; empty when Windows names none.
std::wstring UserDocuments() {
    // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters.
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    return path;
}

// The controls with a hint; each hint is the string of the control's identifier.
constexpr int kHinted[] = {IDC_ButtonInputFile,    IDC_ButtonOutputFile, IDC_CheckBoxBounds,
                           IDC_CheckBoxIgnore999,  IDC_ButtonConvert,    IDC_EditNorth,
                           IDC_EditEast,           IDC_EditSouth,        IDC_Editwest,
                           IDC_BtnBoundsReset,     IDC_ButtonAbout,      IDC_ButtonExit,
                           IDC_ProgressBarConvert, IDC_ButtonMap};

// The bound fields by BoundField (North, South, East, West): the field and its arrows.
constexpr int kBoundEdits[] = {IDC_EditNorth, IDC_EditSouth, IDC_EditEast, IDC_Editwest};
// Must keep the order of kBoundEdits: the same index picks the field, its arrows and its entry in
// m_spins.
constexpr int kBoundArrows[] = {IDC_ArrowsNorth, IDC_ArrowsSouth, IDC_ArrowsEast, IDC_Arrowswest};

// The control of each of the nine that "Set bounds:" switches (ui::BoundsControl, in its order); a
// field's arrows, a control of their own here, go with it.
constexpr int kBoundsControlIds[] = {IDC_EditNorth, IDC_EditSouth,  IDC_EditEast,
                                     IDC_Editwest,  IDC_LabelNorth, IDC_LabelSouth,
                                     IDC_LabelEast, IDC_LabelWest,  IDC_BtnBoundsReset};

// A field's limits from the window description (two 32-bit integers under the field's identifier).
std::pair<int, int> LimitsOf(int id) {
    HRSRC found = ::FindResourceW(Instance(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    // The size check ensures that both integers, 8 bytes together, lie within the resource. A
    // missing or shorter one gives the whole int range, which limits nothing.
    if (found != nullptr && ::SizeofResource(Instance(), found) >= 2 * sizeof(INT32)) {
        // The pointer leads into the loaded module, so there is nothing to free.
        if (const void* data = ::LockResource(::LoadResource(Instance(), found))) {
            const auto* limits = static_cast<const INT32*>(data);
            return {limits[0], limits[1]};
        }
    }
    return {INT_MIN, INT_MAX};
}

// The text of the error report of an exception that escaped a handler: "." appended when the message is
// not empty and its last character sorts after ".".
std::wstring ErrorReportText(std::wstring message) {
    if (!message.empty() && message.back() > L'.') {
        message += L'.';
    }
    return message;
}

// Copies the window's own font, so the typeface stays the same, and changes the weight and, for
// points above 0, the size. The caller owns the new font; the two made here are deleted in the
// destructor of MainWindow.
HFONT DerivedFont(HWND window, LONG weight, int points) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font), &font);
    font.lfWeight = weight;
    if (points > 0) {
        HDC dc = ::GetDC(window);
        // A negative height asks for the height of the characters without internal leading. 10
        // points at 96 dpi give 10 * 96 / 72, rounded to 13, so -13.
        font.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        ::ReleaseDC(window, dc);
    }
    return ::CreateFontIndirectW(&font);
}

}  // namespace

// ---- text, title, boxes and dialogs

std::wstring Wide(const std::string& text) {
    return platform::WideFromText(text);
}

std::string Utf8(const std::wstring& text) {
    return platform::TextFromWide(text);
}

std::wstring ApplicationTitle() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means that the path was cut, so the buffer doubles,
        // from 260 to 520 characters, and the call is repeated. A failure returns 0, which ends
        // the loop with an empty path.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring name(PathName(path));
    // Without a dot, find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find(L'.'));
    // Starts after the first character, which keeps its case: "CONVERT" becomes "Convert". An
    // empty name has nothing to skip, so the offset is then 0.
    std::transform(name.begin() + (name.empty() ? 0 : 1), name.end(), name.begin() + (name.empty() ? 0 : 1),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return name;
}

void SystemMessageBoxes::Error(HWND owner, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

ui::ConfirmAnswer SystemMessageBoxes::Confirm(HWND owner, const std::wstring& text) {
    switch (::MessageBoxW(owner, text.c_str(), L"Confirm",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_APPLMODAL)) {
        case IDYES:
            return ui::ConfirmAnswer::Yes;
        case IDNO:
            return ui::ConfirmAnswer::No;
        // MessageBoxW returns 0 when it cannot show the box, which counts as neither answer.
        default:
            return ui::ConfirmAnswer::Closed;
    }
}

void SystemMessageBoxes::Plain(HWND owner, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_APPLMODAL);
}

bool SystemFileDialogs::Run(HWND owner, FileDialogRequest& request) {
    // The dialog reads the proposed name from this buffer and writes the chosen path into it.
    std::wstring buffer(32768, L'\0');
    // Copies at most 32767 characters, so the null at the end stays.
    std::copy_n(request.fileName.begin(), std::min(request.fileName.size(), buffer.size() - 1),
                buffer.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    // The string holds embedded nulls; the dialog reads past them up to the double null.
    dialog.lpstrFilter = request.filters.c_str();
    dialog.nFilterIndex = request.filterIndex;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
    dialog.lpstrDefExt = request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    // Neither OFN_FILEMUSTEXIST nor OFN_OVERWRITEPROMPT is set: a name without a file can be
    // confirmed for opening, and the save dialog does not ask about replacing one.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_LONGNAMES;
    const BOOL confirmed = request.save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    // Cancelling and a failure of the dialog look the same to the caller, and the request keeps
    // its old name and filter.
    if (!confirmed) {
        return false;
    }
    // Assigned through c_str() so that the copy stops at the first null instead of taking all
    // 32768 characters.
    request.fileName = buffer.c_str();
    request.filterIndex = dialog.nFilterIndex;
    return true;
}

// ---- the main window

MainWindow::MainWindow(Services services) : m_services(std::move(services)) {
    // Services not given are replaced by the system's own, so later calls need no null checks.
    // This must come before CreateDialogParamW: WM_INITDIALOG arrives during that call, and
    // OnCreate already hands both services to the map window.
    if (!m_services.boxes) {
        m_services.boxes = std::make_unique<SystemMessageBoxes>();
    }
    if (!m_services.fileDialogs) {
        m_services.fileDialogs = std::make_unique<SystemFileDialogs>();
    }
    m_open.filters = FilterText(ui::OpenDialogFilters());
    m_save.save = true;
    m_save.filters = FilterText(ui::SaveDialogFilters());
    m_save.defaultExtension = L"txt";
    // Both dialogs first open in the user's Documents (not in the folder the program was started in),
    // then where their last file was picked.
    m_open.folder = m_services.documentsFolder ? m_services.documentsFolder() : UserDocuments();
    m_save.folder = m_open.folder;
    ::CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_MAIN), nullptr, &MainWindow::MainProc,
                         reinterpret_cast<LPARAM>(this));
}

MainWindow::~MainWindow() {
    if (m_hwnd != nullptr) {
        // Destroying the window from here must not post WM_QUIT, which would end a message loop
        // that goes on after this object.
        m_services.quitWhenClosed = false;
        ::DestroyWindow(m_hwnd);
    }
    // Only after the window is gone, because its controls use these fonts until then.
    for (HFONT font : {m_bold, m_productFont}) {
        if (font != nullptr) {
            ::DeleteObject(font);
        }
    }
}

void MainWindow::Show(int showCommand) {
    ::ShowWindow(m_hwnd, showCommand);
    ::SetFocus(Control(IDC_EditInputFile));
}

// True means that IsDialogMessageW has already processed the message, as for Tab or Enter, so the
// caller must not translate or dispatch it again.
bool MainWindow::TranslateDialogMessage(MSG& message) {
    for (HWND dialog : Dialogs()) {
        if (::IsWindow(dialog) && ::IsDialogMessageW(dialog, &message)) {
            return true;
        }
    }
    return false;
}

void MainWindow::OnCreate() {
    Dialogs().push_back(m_hwnd);
    m_icon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    ::SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    ::SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    // 0 points keep the size of the dialog's font.
    m_bold = DerivedFont(m_hwnd, FW_BOLD, 0);
    for (int id : {IDC_LabelSelectFile, IDC_LabelConverting}) {
        ::SendMessageW(Control(id), WM_SETFONT, reinterpret_cast<WPARAM>(m_bold), FALSE);
    }
    for (std::size_t i = 0; i < m_spins.size(); ++i) {
        // The function passed with the limits asks m_command for the separator at each call, so a
        // change read by ReadDecimalSeparator takes effect without attaching the fields again.
        const auto [minimum, maximum] = LimitsOf(kBoundEdits[i]);
        m_spins[i].Attach(Control(kBoundEdits[i]), Control(kBoundArrows[i]), minimum, maximum,
                          [this] { return static_cast<wchar_t>(m_command.Format().decimalSeparator); });
    }
    // Hints as tooltips: after 500 ms, for 2500 ms, at once from one hinted control to the next.
    m_tooltips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, Instance(), nullptr);
    for (std::size_t i = 0; i < std::size(kHinted); ++i) {
        wchar_t text[256] = {};
        ::LoadStringW(Instance(), static_cast<UINT>(kHinted[i]), text, static_cast<int>(std::size(text)));
        // Kept in a member, since the local buffer ends with each turn of the loop while the
        // tooltip window lives on.
        m_hints[i] = text;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // TTF_IDISHWND says that uId is a window handle; TTF_SUBCLASS lets the tooltip watch the
        // control's mouse messages itself, so the message loops need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(Control(kHinted[i]));
        tool.lpszText = m_hints[i].data();
        ::SendMessageW(m_tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ::SendMessageW(m_tooltips, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
    ::SendMessageW(m_tooltips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2500);
    ::SendMessageW(m_tooltips, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
    ::SendMessageW(Control(IDC_ProgressBarConvert), PBM_SETRANGE32, 0, 100);
    ReadDecimalSeparator();
    // The about box exists, hidden, from the start.
    m_about = ::CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_ABOUT), m_hwnd, &MainWindow::AboutProc,
                                   reinterpret_cast<LPARAM>(this));
    // Listed after the main window, so Tab and Enter work in the about box too, also in the loops
    // of other code that call TranslateDialogMessage.
    Dialogs().push_back(m_about);
    // The two flags start false.
    m_command.ClearFlags();
    // The map window, created when "&Map..." is first clicked.
    m_map = std::make_unique<MapWindow>(m_hwnd, static_cast<MapSource&>(*this), *m_services.fileDialogs,
                                        *m_services.boxes);
}

INT_PTR CALLBACK MainWindow::MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        // Set here because OnCreate needs the handle before CreateDialogParamW has returned it.
        self->m_hwnd = hwnd;
        self->OnCreate();
        return TRUE;  // the focus goes to the first field
    }
    // Null before WM_INITDIALOG, as for an early WM_SETFONT, and again after WM_NCDESTROY; such
    // messages get the default handling.
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    return self == nullptr ? FALSE : self->OnMessage(message, wParam, lParam);
}

// As in any dialog procedure, TRUE means handled and FALSE asks for the default handling. A result
// value goes through DWLP_MSGRESULT, except for WM_CTLCOLORSTATIC, whose brush is returned
// directly.
INT_PTR MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam != 0) {  // from a control (Enter and Esc of the dialog have no control)
                OnCommand(LOWORD(wParam), HIWORD(wParam));
            }
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == UDN_DELTAPOS) {
                for (std::size_t i = 0; i < m_spins.size(); ++i) {
                    if (header->idFrom == static_cast<UINT_PTR>(kBoundArrows[i])) {
                        // The arrows only report a direction and amount in iDelta; the number
                        // itself is changed in the field.
                        m_spins[i].Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
                    }
                }
                ::SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);  // the arrows keep no number of their own
                return TRUE;
            }
            return FALSE;
        }
        case WM_CTLCOLORSTATIC: {
            const HWND control = reinterpret_cast<HWND>(lParam);
            // Both labels stand on the window colour instead of the dialog's. The brush fills the
            // label and the background colour set above it covers the area behind the letters, so
            // the two must match. A system brush is not to be deleted.
            if (control == Control(IDC_LabelSelectFile) || control == Control(IDC_LabelConverting)) {
                ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_WINDOW));
            }
            return FALSE;
        }
        case WM_SETCURSOR:
            // While a modal box is up, the default handling shows the normal pointer even during a
            // conversion.
            if (m_busyCursor && m_modal == 0) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                ::SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_SETTINGCHANGE:
            ReadDecimalSeparator();
            return FALSE;
        case WM_CLOSE:
            // Takes the same way as the Exit button, so RequestClose can hold the close back.
            ButtonExitClick();
            return TRUE;
        case WM_DESTROY:
            // Handles are reused by Windows, so a destroyed window must not stay in the list that
            // the message loops go through.
            Dialogs().erase(std::remove_if(Dialogs().begin(), Dialogs().end(),
                                           [this](HWND w) { return w == m_hwnd || w == m_about; }),
                            Dialogs().end());
            if (m_tooltips != nullptr) {
                ::DestroyWindow(m_tooltips);
                m_tooltips = nullptr;
            }
            return FALSE;
        // The last message a window gets. Clearing the stored pointer cuts the tie to this object,
        // and the null handles tell the destructor and the loop in ShowAboutModal that the windows
        // are gone.
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
            m_hwnd = nullptr;
            m_about = nullptr;
            if (m_services.quitWhenClosed) {
                ::PostQuitMessage(0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void MainWindow::OnCommand(int id, int code) {
    // m_map is created at the end of OnCreate; an EN_CHANGE that comes earlier falls through to
    // the check for BN_CLICKED and is ignored.
    if (code == EN_CHANGE && m_map != nullptr) {
        // The map follows the input field and the bound fields.
        if (id == IDC_EditInputFile) {
            m_map->InputChanged();
        } else if (std::find(std::begin(kBoundEdits), std::end(kBoundEdits), id) != std::end(kBoundEdits)) {
            m_map->BoundsChanged();
        }
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    // An exception that escapes a handler is reported in a box under the program's title; the program goes
    // on.
    try {
        switch (id) {
            case IDC_ButtonInputFile:
                ButtonInputFileClick();
                break;
            case IDC_ButtonOutputFile:
                ButtonOutputFileClick();
                break;
            case IDC_ButtonConvert:
                ButtonConvertClick();
                break;
            case IDC_ButtonAbout:
                ButtonAboutClick();
                break;
            case IDC_ButtonExit:
                ButtonExitClick();
                break;
            case IDC_CheckBoxBounds:
                CheckBoxBoundsClick();
                break;
            case IDC_CheckBoxIgnore999:
                CheckBoxIgnore999Click();
                break;
            case IDC_BtnBoundsReset:
                BtnBoundsResetClick();
                break;
            case IDC_ButtonMap:
                ButtonMapClick();
                break;
            default:
                break;
        }
    } catch (const std::exception& error) {
        ReportException(error.what());
    } catch (...) {
        // There is no message to show for an exception of unknown type, so the box has only its
        // title and icon.
        ReportException("");
    }
}

void MainWindow::ReportException(const std::string& what) {
    ModalScope modal(*this);
    ::MessageBoxW(m_hwnd, ErrorReportText(Wide(what)).c_str(), ApplicationTitle().c_str(),
                  MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

std::wstring MainWindow::TextOf(int id) const {
    const HWND control = Control(id);
    // The length leaves out the null and may be larger than the real one, so the buffer has one
    // character more and is then cut to the count copied: "abc" takes a buffer of 4 and ends with
    // size 3.
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// ---- file selection and filter options

void MainWindow::ButtonInputFileClick() {
    {
        // The inner braces end the modal state as soon as the dialog has closed, before the output
        // name is worked out.
        ModalScope modal(*this);
        if (m_services.fileDialogs->Run(m_hwnd, m_open)) {
            // From now on the open dialog starts in this folder; the save dialog keeps a folder of
            // its own.
            m_open.folder = PathFolder(m_open.fileName);
            ::SetWindowTextW(Control(IDC_EditInputFile), m_open.fileName.c_str());
        }
    }
    // Confirmed or not, a non-empty input field proposes the output name.
    const std::wstring input = TextOf(IDC_EditInputFile);
    // An empty input leaves the output field as it is.
    if (input.empty()) {
        return;
    }
    ::SetWindowTextW(Control(IDC_EditOutputFile), Wide(DerivedTableName(Utf8(input))).c_str());
}

void MainWindow::ButtonOutputFileClick() {
    ModalScope modal(*this);
    if (m_services.fileDialogs->Run(m_hwnd, m_save)) {
        m_save.folder = PathFolder(m_save.fileName);
        ::SetWindowTextW(Control(IDC_EditOutputFile), m_save.fileName.c_str());
    }
}

void MainWindow::CheckBoxBoundsClick() {
    // The handler takes the state from the control, so SetBoundsFromMap can tick the box and then
    // call it directly.
    const bool on = ::IsDlgButtonChecked(m_hwnd, IDC_CheckBoxBounds) == BST_CHECKED;
    m_command.Flags().BoundsEnabled = on;
    for (const ui::BoundsControl control : ui::kBoundsControls) {
        ::EnableWindow(Control(kBoundsControlIds[static_cast<std::size_t>(control)]), on ? TRUE : FALSE);
    }
    for (int id : kBoundArrows) {
        ::EnableWindow(Control(id), on ? TRUE : FALSE);
    }
    if (m_map != nullptr) {
        m_map->BoundsChanged();
    }
    ProcessPendingEvents(Moment::Other);
}

void MainWindow::CheckBoxIgnore999Click() {
    m_command.Flags().Ignore999 = ::IsDlgButtonChecked(m_hwnd, IDC_CheckBoxIgnore999) == BST_CHECKED;
}

void MainWindow::BtnBoundsResetClick() {
    for (std::size_t i = 0; i < m_spins.size(); ++i) {
        // The index is cast to BoundField, so m_spins must stay in the order North, South, East,
        // West.
        m_spins[i].SetValue(ui::ResetBoundValue(static_cast<ui::BoundField>(i)));
    }
}

// ---- the map

void MainWindow::ButtonMapClick() {
    m_map->Show();
}

std::string MainWindow::MapInputText() {
    return InputText();
}

bool MainWindow::MapBoundsTicked() {
    return ::IsDlgButtonChecked(m_hwnd, IDC_CheckBoxBounds) == BST_CHECKED;
}

int MainWindow::MapBoundValue(ui::BoundField field) {
    return BoundValue(field);
}

// Fills the four fields first and ticks the box last, so the bounds are already the new ones when
// they are switched on.
void MainWindow::SetBoundsFromMap(const map::BoundBox& box) {
    m_spins[static_cast<std::size_t>(ui::BoundField::North)].SetValue(box.north);
    m_spins[static_cast<std::size_t>(ui::BoundField::South)].SetValue(box.south);
    m_spins[static_cast<std::size_t>(ui::BoundField::East)].SetValue(box.east);
    m_spins[static_cast<std::size_t>(ui::BoundField::West)].SetValue(box.west);
    if (!MapBoundsTicked()) {
        // As a click on the box does: the flag, the nine controls, a round of events.
        ::CheckDlgButton(m_hwnd, IDC_CheckBoxBounds, BST_CHECKED);
        // CheckDlgButton changes the tick without sending BN_CLICKED, so the handler must be
        // called here.
        CheckBoxBoundsClick();
    }
}

bool MainWindow::MapTakesInput() {
    // False when the window is destroyed, disabled as behind the about box, or has a modal box
    // open.
    return m_hwnd != nullptr && ::IsWindowEnabled(m_hwnd) && m_modal == 0;
}

bool MainWindow::MapBusyCursor() {
    return m_busyCursor && m_modal == 0;
}

// ---- about box and exit

void MainWindow::ButtonAboutClick() {
    ShowAboutModal();
}

void MainWindow::ShowAboutModal() {
    // Makes the about box modal by hand: the main window is disabled, the existing box is shown,
    // and a message loop runs here until AboutProc hides it.
    ModalScope modal(*this);
    ::EnableWindow(m_hwnd, FALSE);
    ::ShowWindow(m_about, SW_SHOW);
    ::SetFocus(::GetDlgItem(m_about, IDOK));
    MSG message;
    // The box can also be destroyed together with the main window during this loop; WM_NCDESTROY
    // then sets m_about to null.
    while (m_about != nullptr && ::IsWindowVisible(m_about)) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // 0 means WM_QUIT, which this loop has taken from the queue; it is posted again with its
        // exit code so that the outer loop ends too. An error (-1) also ends the program, with
        // code 0.
        if (got <= 0) {
            ::PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);
            break;
        }
        if (!TranslateDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // Null if the main window was destroyed while the box was up.
    if (m_hwnd != nullptr) {
        ::EnableWindow(m_hwnd, TRUE);
        ::SetActiveWindow(m_hwnd);
    }
}

INT_PTR CALLBACK MainWindow::AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* self = reinterpret_cast<MainWindow*>(lParam);
            // Stored in the main window's object, which deletes the font in its destructor.
            self->m_productFont = DerivedFont(hwnd, FW_BOLD, 10);
            ::SendMessageW(::GetDlgItem(hwnd, IDC_ProductName), WM_SETFONT,
                           reinterpret_cast<WPARAM>(self->m_productFont), FALSE);
            // FALSE keeps the dialog manager from setting the focus, since the box is still
            // hidden; ShowAboutModal sets it when the box appears.
            return FALSE;
        }
        case WM_COMMAND:
            // OK (or Enter) closes the box; Esc does not.
            if (LOWORD(wParam) == IDOK) {
                ::ShowWindow(hwnd, SW_HIDE);
            }
            return TRUE;
        // Hidden, not destroyed, because the same window is shown again the next time.
        case WM_CLOSE:
            ::ShowWindow(hwnd, SW_HIDE);
            return TRUE;
        default:
            return FALSE;
    }
}

void MainWindow::ButtonExitClick() {
    // When RequestClose returns false the window stays; a close that is left pending is carried
    // out by ButtonConvertClick after the run.
    if (m_command.RequestClose()) {
        ::DestroyWindow(m_hwnd);
    }
}

// ---- the decimal separator, read at start and at every change of the user's settings

void MainWindow::ReadDecimalSeparator() {
    std::wstring separator;
    // A supplied function takes the place of the user's Windows setting.
    if (m_services.decimalSeparator) {
        separator = m_services.decimalSeparator();
    } else {
        wchar_t text[8] = {};
        ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, static_cast<int>(std::size(text)));
        separator = text;
    }
    // Only a single ASCII character is taken over: "," stays ",", while an empty text, a longer
    // one or a character from 0x80 up gives ".".
    m_command.Format().decimalSeparator =
        separator.size() == 1 && separator[0] < 0x80 ? static_cast<char>(separator[0]) : '.';
}

// ---- the Convert command and its view

void MainWindow::ButtonConvertClick() {
    // Run handles waiting messages, so Convert can be called again inside it. The inner call
    // returns here and leaves a pending close to the outer one.
    if (m_command.Run() == ui::ConvertCommand::Outcome::AlreadyRunning) {
        return;
    }
    // The window is destroyed only now, since the command uses its controls until Run has
    // returned.
    if (m_command.ClosePending()) {
        ::DestroyWindow(m_hwnd);
    }
}

std::string MainWindow::InputText() {
    return Utf8(TextOf(IDC_EditInputFile));
}

std::string MainWindow::OutputText() {
    return Utf8(TextOf(IDC_EditOutputFile));
}

int MainWindow::BoundValue(ui::BoundField field) {
    // The enumeration value is the index into m_spins, in the order used by OnCreate.
    return m_spins[static_cast<std::size_t>(field)].Value();
}

bool MainWindow::Ignore999Ticked() {
    return ::IsDlgButtonChecked(m_hwnd, IDC_CheckBoxIgnore999) == BST_CHECKED;
}

void MainWindow::ShowError(const std::string& text) {
    ModalScope modal(*this);
    m_services.boxes->Error(m_hwnd, Wide(text));
}

ui::ConfirmAnswer MainWindow::Ask(const std::string& question) {
    // Lives until the answer is returned, so the modal state covers the whole time the box is
    // open.
    ModalScope modal(*this);
    return m_services.boxes->Confirm(m_hwnd, Wide(question));
}

void MainWindow::ShowMessage(const std::string& text) {
    ModalScope modal(*this);
    m_services.boxes->Plain(m_hwnd, Wide(text));
}

void MainWindow::ShowSelectLabel(bool shown) {
    ::ShowWindow(Control(IDC_LabelSelectFile), shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::ShowConvertingLabel(bool shown) {
    const HWND label = Control(IDC_LabelConverting);
    if (shown) {
        // The position is given in dialog units, and MapDialogRect turns it into pixels for the
        // dialog's font. The size is not touched, so the two zeros do not matter.
        RECT place{BUSY_LABEL_LEFT_DLU, BUSY_LABEL_TOP_DLU, 0, 0};
        ::MapDialogRect(m_hwnd, &place);
        ::SetWindowPos(label, nullptr, place.left, place.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(label, shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::EnableFileButtons(bool enabled) {
    // Convert is among them, so it cannot be clicked while the three are disabled.
    for (int id : {IDC_ButtonInputFile, IDC_ButtonOutputFile, IDC_ButtonConvert}) {
        ::EnableWindow(Control(id), enabled ? TRUE : FALSE);
    }
}

void MainWindow::SetBusyCursor(bool busy) {
    // The flag answers later WM_SETCURSOR messages, which come only when the mouse moves; the
    // SetCursor call changes the pointer at once.
    m_busyCursor = busy;
    ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// The control counts in 32-bit integers, so a larger maximum is cut to INT_MAX: 3000000000 becomes
// 2147483647. SetProgressPosition cuts in the same way, so a position within the maximum stays
// within it.
void MainWindow::SetProgressMaximum(std::size_t maximum) {
    ::SendMessageW(Control(IDC_ProgressBarConvert), PBM_SETRANGE32, 0,
                   static_cast<LPARAM>(std::min<std::size_t>(maximum, INT_MAX)));
}

void MainWindow::SetProgressPosition(std::size_t position) {
    ::SendMessageW(Control(IDC_ProgressBarConvert), PBM_SETPOS,
                   static_cast<WPARAM>(std::min<std::size_t>(position, INT_MAX)), 0);
}

// The messages that wait, at the rounds the command gives (spaced during a run).
void MainWindow::ProcessPendingEvents(Moment) {
    // Handlers run from inside this loop, so a click, a close request or a change of settings can
    // take effect before the caller goes on.
    MSG message;
    // PeekMessageW does not wait: with an empty queue the loop ends and the command continues.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has taken WM_QUIT out of the queue, so it must be posted again. The loop must
        // also stop here, or it would fetch the same message again without end.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends the program
            break;
        }
        if (!TranslateDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

}  // namespace varnolt::win32
