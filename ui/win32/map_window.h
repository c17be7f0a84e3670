#pragma once

// The map window of the Win32 desktop program: a resizable window of its own class, owned by the main
// window, that "&Map..." shows and closing hides (the main window stays as it was). It is the Win32 view of
// the map session (ui/map/map_session.h), which follows the input field, reads the file on a thread of its
// own and answers the pointer: the window draws the title, the map (with the box of the bound fields while
// "Set bounds:" is ticked) and the colour bar with the product, units and date, or the file's reason where
// the map would be; its status bar reads out the cell under the pointer; a rectangle dragged on the map
// sets the bound fields; "Save image..." (Ctrl+S, and the File menu) writes what the window shows above
// its status bar as a PNG file (ui/map/png_file.h).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "main_window.h"
#include "map_image.h"
#include "map_session.h"
#include "map_source.h"

namespace varnolt::win32 {

class MapWindow final : public map::MapWindow {
  public:
    // The window is created on the first Show, owned by `owner`; the dialogs and boxes are the main
    // window's.
    MapWindow(HWND owner, MapSource& source, FileDialogs& dialogs, MessageBoxes& boxes);
    ~MapWindow() override;
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    HWND StatusBar() const { return m_status; }
    bool Visible() const { return m_hwnd != nullptr && ::IsWindowVisible(m_hwnd) != FALSE; }

    // "&Map...": shows the window in front and reads the input field's file.
    void Show();
    // The main window's input field, "Set bounds:" or a bound field changed.
    void InputChanged() { m_session.InputChanged(); }
    void BoundsChanged() { m_session.BoundsChanged(); }

    const map::MapSession& Session() const { return m_session; }
    // True while the map of a grid is drawn (not a reason, nor the words of a read under way).
    bool MapShown() const { return m_session.Grid() != nullptr; }
    // The map's place in the client area (empty while the window has no room for one).
    RECT MapRect() const { return m_layout.map; }
    // What the window shows above its status bar, as "Save image..." writes it.
    map::MapImage Picture();

    // "Save image...": asks for a file name and writes the picture there as PNG, asking before a file is
    // replaced; an error box when it cannot be written. Nothing while no map is shown.
    void SaveImage();

    // The message that brings a reading thread's outcome to the window's thread.
    static constexpr UINT kTask = WM_APP + 1;

  private:
    struct Layout {
        RECT figure{};  // the area above the status bar
        RECT title{};
        RECT map{};
        RECT caption{};
        RECT bar{};
        RECT key{};  // the no-data key beside the bar
    };

    // ---- the session's view
    std::string InputText() override;
    bool BoundsTicked() override;
    int BoundValue(ui::BoundField field) override;
    void SetBounds(const map::BoundBox& box) override;
    void ShowMap() override;
    void ShowReason(const std::string& reason) override;
    void ShowStatus(const std::string& text) override;
    void Post(std::function<void()> task) override;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void OnCreate();
    void OnPointer(POINT at);
    map::MapFrame Frame() const;
    void Relayout();
    void Redraw();
    void Compose();
    void Paint();
    void ReleaseCanvas();

    HWND m_owner;
    MapSource& m_source;
    FileDialogs& m_dialogs;
    MessageBoxes& m_boxes;
    HWND m_hwnd = nullptr;
    HWND m_status = nullptr;
    std::wstring m_caption;  // as set last
    HFONT m_font = nullptr;  // the main window's
    HFONT m_bold = nullptr;
    int m_textHeight = 13;
    int m_noDataWidth = 0;  // the key's words
    double m_scale = 1.0;   // pixels per pixel at 96 dots per inch

    // The picture, composed into a DIB section when what it shows changes and copied to the screen.
    Layout m_layout;
    HDC m_canvasDc = nullptr;
    HBITMAP m_canvas = nullptr;
    HGDIOBJ m_canvasOld = nullptr;
    std::uint32_t* m_canvasBits = nullptr;
    SIZE m_canvasSize{};
    bool m_stale = true;

    // A drag from m_dragFrom while m_dragging; its rectangle follows the pointer.
    bool m_dragging = false;
    POINT m_dragFrom{};
    POINT m_dragTo{};
    bool m_trackingLeave = false;

    // "Save image...": the folder it was confirmed in last.
    FileDialogRequest m_imageRequest;

    // Where reading threads post their outcome: the window while it exists.
    std::mutex m_postMutex;
    HWND m_postTarget = nullptr;

    // Last, so that it ends (and its threads post nothing more) before the members above.
    map::MapSession m_session{*this};
};

}  // namespace varnolt::win32
