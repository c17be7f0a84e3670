// The Win32 desktop program varnolt.exe: the common controls, the main window (whose creation clears the
// two flags and creates the hidden about box), and the message loop until the main window closes. The
// program takes no command line.
#include <windows.h>

#include <commctrl.h>

#include "main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS |
                                                        ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                        ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    varnolt::win32::MainWindow FormMain;
    FormMain.Show(showCommand);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!varnolt::win32::MainWindow::TranslateDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return 0;
}
