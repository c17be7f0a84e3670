// The Win32 window's map, from choosing a file to its image on the screen: "S&elect..." answered with a
// 1440 x 720 grid (the open dialog confirmed at once), the input field's change, the read on its thread,
// the outcome posted back, and the map window painted with the new map, title and colour bar. Two files
// are chosen in turn, so that every choice is a new file. The message loop is the program's own: it waits
// for messages and paints when none is left. Besides the whole, the parts on their own: the read
// (LoadMapGrid) and the drawing of the map at the window's size (DrawMap with the coastlines), and the
// same for the 288 x 180 sample. Each figure is the median of ROUNDS choices (default 9); the goal is 100 ms.
//   tools/wine-run.sh build-win/bin/win32_map_bench.exe [ROUNDS]
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coastline.h"
#include "files/file_platform.h"
#include "grid_generator.h"
#include "main_window.h"
#include "map_drawing.h"
#include "map_grid.h"
#include "map_window.h"
#include "resource.h"

namespace {

using Clock = std::chrono::steady_clock;

// The open dialog, confirmed at once with the file the benchmark chooses.
class ChosenFile final : public varnolt::win32::FileDialogs {
  public:
    bool Run(HWND, varnolt::win32::FileDialogRequest& request) override {
        request.fileName = next;
        return true;
    }
    std::wstring next;
};

class QuietBoxes final : public varnolt::win32::MessageBoxes {
  public:
    void Error(HWND, const std::wstring& text) override { std::printf("error: %ls\n", text.c_str()); }
    varnolt::ui::ConfirmAnswer Confirm(HWND, const std::wstring&) override {
        return varnolt::ui::ConfirmAnswer::No;
    }
    void Plain(HWND, const std::wstring&) override {}
};

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MedianMilliseconds(int rounds, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(times);
}

// The program's message loop until `done`: messages as they come, paints when none is left.
bool LoopUntil(const std::function<bool()>& done) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    MSG message;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!varnolt::win32::MainWindow::TranslateDialogMessage(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    return true;
}

std::string WriteGrid(const std::filesystem::path& path, const varnolt::examples::GridShape& shape,
                      int shift) {
    std::ofstream(path, std::ios::binary) << varnolt::examples::MakeGridText(
        shape, [shift](int i, int j) { return std::to_string((i / 7 + j / 3 + shift) % 90 + 5); });
    return varnolt::platform::TextFromPath(path);
}

// Chooses the two files in turn through the window; the median time to the painted map.
bool Measure(const char* label, const std::string& first, const std::string& second, int rounds) {
    auto dialogs = std::make_unique<ChosenFile>();
    ChosenFile* chosen = dialogs.get();
    varnolt::win32::MainWindowServices services;
    services.fileDialogs = std::move(dialogs);
    services.boxes = std::make_unique<QuietBoxes>();
    services.quitWhenClosed = false;
    varnolt::win32::MainWindow window(std::move(services));
    window.Show();
    ::SendMessageW(window.Control(IDC_ButtonMap), BM_CLICK, 0, 0);
    varnolt::win32::MapWindow& map = window.Map();
    ::SetWindowPos(map.Handle(), nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE);
    if (!LoopUntil([&] { return !map.Session().Reading(); })) {
        return false;
    }
    bool ok = true;
    std::vector<double> times;
    std::vector<double> arrivals;  // to the grid's arrival on the window's thread
    std::vector<double> clicks;    // to the end of the click's handler (the thread started)
    for (int i = 0; i < rounds && ok; ++i) {
        const std::string& path = i % 2 == 0 ? first : second;
        chosen->next = varnolt::win32::Wide(path);
        const Clock::time_point start = Clock::now();
        std::optional<Clock::time_point> arrived;
        ::SendMessageW(window.Control(IDC_ButtonInputFile), BM_CLICK, 0, 0);
        clicks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ok = LoopUntil([&] {
            const bool here = !map.Session().Reading() && map.Session().Grid() != nullptr &&
                              map.Session().Grid()->Path() == path;
            if (here && !arrived) {
                arrived = Clock::now();
            }
            return here && !::GetUpdateRect(map.Handle(), nullptr, FALSE);
        });
        const Clock::time_point painted = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
        arrivals.push_back(
            std::chrono::duration<double, std::milli>(arrived.value_or(painted) - start).count());
    }
    if (!ok) {
        std::printf("%s: the map did not appear (%s)\n", label, map.Session().Reason().c_str());
        return false;
    }
    const RECT area = map.MapRect();
    const double readMs = MedianMilliseconds(rounds, [&] { varnolt::map::LoadMapGrid(first); });
    const varnolt::map::MapLoad load = varnolt::map::LoadMapGrid(first);
    const double drawMs = MedianMilliseconds(rounds, [&] {
        varnolt::map::DrawMap(*load.grid, area.right - area.left, area.bottom - area.top,
                              varnolt::map::Coastlines(), std::nullopt);
    });
    std::printf(
        "%s: chosen to painted %.1f ms (goal: at most 100 ms): the click handled after %.1f ms, the grid "
        "on the window's thread after %.1f ms; alone: read %.1f ms, map of %ld x %ld drawn in %.1f ms\n",
        label, Median(times), Median(clicks), Median(arrivals), readMs, area.right - area.left,
        area.bottom - area.top, drawMs);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 9;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "varnolt-win32-map-bench";
    std::filesystem::create_directories(dir);
    varnolt::examples::GridShape large = varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25);
    large.dateLine = " Day: 15 Aug 15, 1993 EP/TOMS    AEROSOL";
    bool ok = Measure("1440 x 720", WriteGrid(dir / "large-a.epa", large, 0),
                      WriteGrid(dir / "large-b.epa", large, 40), rounds);
    const varnolt::examples::GridShape sample;
    ok = Measure("288 x 180", WriteGrid(dir / "day-a.epr", sample, 0),
                 WriteGrid(dir / "day-b.epr", sample, 40), rounds) &&
         ok;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return ok ? 0 : 1;
}
