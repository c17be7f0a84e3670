#pragma once

// The Win32 desktop program's two windows, built from the dialog templates of varnolt_window.rc.in: the main
// window (file selection, the filter options, the about box, exit, and the view of the Convert command of
// ui/command) and the about box, which is created hidden with the main window and shown modally.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "convert_command.h"
#include "map_source.h"
#include "spin_edit.h"

namespace varnolt::win32 {

class MapWindow;

// The three kinds of modal message box (MessageBoxW in the program; tests answer them without a person).
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // "Error", stop icon, "OK".
    virtual void Error(HWND owner, const std::wstring& text) = 0;
    // "Confirm", question icon, "&Yes" (the default) and "&No".
    virtual ui::ConfirmAnswer Confirm(HWND owner, const std::wstring& text) = 0;
    // The program's title, no icon, "OK".
    virtual void Plain(HWND owner, const std::wstring& text) = 0;
};

class SystemMessageBoxes final : public MessageBoxes {
  public:
    void Error(HWND owner, const std::wstring& text) override;
    ui::ConfirmAnswer Confirm(HWND owner, const std::wstring& text) override;
    void Plain(HWND owner, const std::wstring& text) override;
};

// One showing of the open or save dialog: its filters ("text\0patterns\0...\0"), the extension added to a
// name typed without one (empty: none), the folder it opens in, and the file name and filter (from 1) that
// the last confirmed showing left, which a confirmed showing updates (the window then opens the next
// showing in that file's folder).
struct FileDialogRequest {
    bool save = false;
    std::wstring filters;
    std::wstring defaultExtension;
    std::wstring folder;
    std::wstring fileName;
    DWORD filterIndex = 1;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Shows the dialog; true when the user confirmed a choice (then request.fileName is its full path).
    virtual bool Run(HWND owner, FileDialogRequest& request) = 0;
};

// GetOpenFileNameW and GetSaveFileNameW: no question about replacing a file.
class SystemFileDialogs final : public FileDialogs {
  public:
    bool Run(HWND owner, FileDialogRequest& request) override;
};

// The program's title: the program file's name without its folder, cut at its first dot, every character
// after the first in lower case.
std::wstring ApplicationTitle();

// UTF-8 text and the wide text of the Windows API.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// What the main window shows its boxes and dialogs with, and where it reads the decimal separator.
struct MainWindowServices {
    std::unique_ptr<MessageBoxes> boxes;             // empty: MessageBoxW
    std::unique_ptr<FileDialogs> fileDialogs;        // empty: the common dialogs
    std::function<std::wstring()> decimalSeparator;  // empty: LOCALE_SDECIMAL of the user
    std::function<std::wstring()>
        documentsFolder;         // where the dialogs first open; empty: the user's Documents
    ui::EventClock eventClock;   // spaces the rounds of events; empty: the steady clock
    bool quitWhenClosed = true;  // the program ends when the window closes
};

class MainWindow final : public ui::CommandWindow, private MapSource {
  public:
    using Services = MainWindowServices;

    // Creates the main window (hidden) and the about box (hidden) from the module's resources.
    explicit MainWindow(Services services = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    HWND About() const { return m_about; }
    HWND Tooltips() const { return m_tooltips; }
    HWND Control(int id) const { return ::GetDlgItem(m_hwnd, id); }
    // False once the window has closed.
    bool Open() const { return m_hwnd != nullptr; }
    const ui::ConvertCommand& Command() const { return m_command; }
    bool BusyCursor() const { return m_busyCursor; }
    const SpinEdit& Bound(ui::BoundField field) const { return m_spins[static_cast<std::size_t>(field)]; }
    // The map window that "&Map..." shows (its window is created on the first click).
    MapWindow& Map() const { return *m_map; }

    // Shows the window centred on the desktop, the focus on the input field.
    void Show(int showCommand = SW_SHOWNORMAL);

    // Gives a message to the dialog it belongs to (keyboard navigation, accelerators); true when taken.
    static bool TranslateDialogMessage(MSG& message);

    // ---- the view of the Convert command
    std::string InputText() override;
    std::string OutputText() override;
    int BoundValue(ui::BoundField field) override;
    bool Ignore999Ticked() override;
    void ShowError(const std::string& text) override;
    ui::ConfirmAnswer Ask(const std::string& question) override;
    void ShowMessage(const std::string& text) override;
    void ShowSelectLabel(bool shown) override;
    void ShowConvertingLabel(bool shown) override;
    void EnableFileButtons(bool enabled) override;
    void SetBusyCursor(bool busy) override;
    void SetProgressMaximum(std::size_t maximum) override;
    void SetProgressPosition(std::size_t position) override;
    void ProcessPendingEvents(Moment moment) override;

  private:
    static INT_PTR CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void OnCommand(int id, int code);
    void ReportException(const std::string& what);

    // The handlers of the controls.
    void ButtonInputFileClick();
    void ButtonOutputFileClick();
    void ButtonConvertClick();
    void ButtonAboutClick();
    void ButtonExitClick();
    void CheckBoxBoundsClick();
    void CheckBoxIgnore999Click();
    void BtnBoundsResetClick();
    void ButtonMapClick();

    // ---- what the map window reads of the main window and sets in it
    std::string MapInputText() override;
    bool MapBoundsTicked() override;
    int MapBoundValue(ui::BoundField field) override;
    void SetBoundsFromMap(const map::BoundBox& box) override;
    bool MapTakesInput() override;
    bool MapBusyCursor() override;

    void ReadDecimalSeparator();
    std::wstring TextOf(int id) const;
    void ShowAboutModal();

    // The pointer shows the arrow while a modal box is up, also during a run.
    struct ModalScope {
        explicit ModalScope(MainWindow& w) : window(w) { ++window.m_modal; }
        ~ModalScope() { --window.m_modal; }
        MainWindow& window;
    };

    Services m_services;
    HWND m_hwnd = nullptr;
    HWND m_about = nullptr;
    HWND m_tooltips = nullptr;
    HFONT m_bold = nullptr;
    HFONT m_productFont = nullptr;
    HICON m_icon = nullptr;
    std::array<SpinEdit, 4> m_spins;  // by BoundField
    FileDialogRequest m_open;
    FileDialogRequest m_save;
    std::array<std::wstring, 16> m_hints;
    std::unique_ptr<MapWindow> m_map;
    ui::ConvertCommand m_command{*this, m_services.eventClock};
    bool m_busyCursor = false;
    int m_modal = 0;
};

}  // namespace varnolt::win32
