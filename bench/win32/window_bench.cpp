// The Convert command from the Win32 window, from the click of "&Convert" to the closing message, against
// the bare conversion pass and against the Windows tool run as a process (as a user meets it), on the same
// file: the sample and a 1440 x 720 grid of a quarter of a degree.
// The window is real (created from the program's dialog templates, shown, its events handled by the
// command at most every 20 ms); the replacement question and the closing message are answered through its
// interface. Each figure is the median of ROUNDS runs (default 7); the goal is at most 1.5 times the tool.
// Against the bare pass the sample's ratio is higher: the busy and idle switches and their rounds of events
// cost a fixed 15 to 30 ms under Wine.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "conversion_pass.h"
#include "files/file_platform.h"
#include "grid_generator.h"
#include "main_window.h"
#include "resource.h"

namespace {

using Clock = std::chrono::steady_clock;

class AutomaticBoxes final : public varnolt::win32::MessageBoxes {
  public:
    void Error(HWND, const std::wstring& text) override { errors.push_back(text); }
    varnolt::ui::ConfirmAnswer Confirm(HWND, const std::wstring&) override {
        return varnolt::ui::ConfirmAnswer::Yes;
    }
    void Plain(HWND, const std::wstring&) override {}
    std::vector<std::wstring> errors;
};

double MedianMilliseconds(int rounds, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!varnolt::win32::MainWindow::TranslateDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

// The Windows tool beside this program, run on `input` to `output` as a user runs it (a process of its
// own), until it ends; false when it cannot be started or fails.
bool RunTool(const std::string& input, const std::string& output) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring tool = (std::filesystem::path(self).parent_path() / L"varnolt-convert.exe").wstring();
    std::wstring line = L"\"" + tool + L"\" -q -f -o \"" + varnolt::win32::Wide(output) + L"\" \"" +
                        varnolt::win32::Wide(input) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status == 0;
}

// Times the window, the bare pass and the tool on `input`; false when the window reported an error.
bool Compare(const char* label, const std::string& input, const std::string& output, int rounds) {
    auto boxes = std::make_unique<AutomaticBoxes>();
    AutomaticBoxes* answers = boxes.get();
    varnolt::win32::MainWindowServices services;
    services.boxes = std::move(boxes);
    services.quitWhenClosed = false;
    varnolt::win32::MainWindow window(std::move(services));
    window.Show();
    Pump();
    ::SetWindowTextW(window.Control(IDC_EditInputFile), varnolt::win32::Wide(input).c_str());
    ::SetWindowTextW(window.Control(IDC_EditOutputFile), varnolt::win32::Wide(output).c_str());
    const double windowMs = MedianMilliseconds(
        rounds, [&] { ::SendMessageW(window.Control(IDC_ButtonConvert), BM_CLICK, 0, 0); });
    const double passMs = MedianMilliseconds(rounds, [&] {
        std::filesystem::remove(varnolt::platform::PathFromText(output));  // as the command does after "&Yes"
        varnolt::ConversionProgress quiet;
        varnolt::RunConversionPass(input, output, varnolt::ConversionBounds::WholeWorld(), {}, {}, quiet);
    });
    bool toolRan = true;
    const double toolMs = MedianMilliseconds(rounds, [&] { toolRan = RunTool(input, output) && toolRan; });
    std::printf("%s: window %.1f ms, bare pass %.1f ms, tool %.1f ms%s\n", label, windowMs, passMs, toolMs,
                toolRan ? "" : " (the tool failed)");
    std::printf("  window / pass = %.2f, window / tool = %.2f (goal: at most 1.5)\n", windowMs / passMs,
                windowMs / toolMs);
    if (!answers->errors.empty()) {
        std::printf("the window reported: %ls\n", answers->errors.front().c_str());
        return false;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 7;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "varnolt-win32-bench";
    std::filesystem::create_directories(dir);
    const std::string large = varnolt::platform::TextFromPath(dir / "large.epr");
    std::ofstream(dir / "large.epr", std::ios::binary) << varnolt::examples::MakeGridText(
        varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25));
    const std::string output = varnolt::platform::TextFromPath(dir / "table.txt");
    // The sample copied beside it, under a Windows path (the tool takes "/..." for an option).
    const std::string sample = varnolt::platform::TextFromPath(dir / "sample_day001.epr");
    std::filesystem::copy_file(varnolt::platform::PathFromText(VARNOLT_SAMPLE_GRID),
                               dir / "sample_day001.epr", std::filesystem::copy_options::overwrite_existing);
    bool ok = Compare("sample (288 x 180)", sample, output, rounds);
    ok = Compare("1440 x 720", large, output, rounds) && ok;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return ok ? 0 : 1;
}
