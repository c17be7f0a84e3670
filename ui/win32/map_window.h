#pragma once

// The map window of the Win32 desktop program: a resizable window of its own class, opened by the main
// window's "&Map..." and left open beside it (closing it hides it and leaves the main window as it was).
// It shows the grid the input field names, drawn by the map core (ui/map): the title, the map with its
// coastlines, the box of the bound fields while "Set bounds:" is ticked, and the colour bar with the
// product, its units and the file's date; or, for a file that gives no map, the reason in the words of the
// Convert command's failure. A status bar reads out the cell under the pointer; a rectangle dragged on the
// map ticks "Set bounds:" and sets the four fields to the whole degrees that cover it; "Save image..."
// (Ctrl+S) writes what the window shows, title and colour bar included, as a PNG file.
//
// The file is read off the message loop: every change of the input field starts a read on a thread of its
// own, which posts its outcome back; only the newest input's outcome is shown, so that a read that waits
// (a named pipe nobody writes) neither stops the window nor hides a later file.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main_window.h"
#include "map_drawing.h"
#include "map_grid.h"
#include "map_image.h"
#include "map_source.h"

namespace varnolt::win32 {

class MapWindow {
  public:
    // The window is created on the first Show, owned by `owner`; the dialogs and boxes are the main
    // window's.
    MapWindow(HWND owner, MapSource& source, FileDialogs& dialogs, MessageBoxes& boxes);
    ~MapWindow();
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    HWND StatusBar() const { return m_status; }
    bool Visible() const { return m_hwnd != nullptr && ::IsWindowVisible(m_hwnd) != FALSE; }

    // Shows the window (in front, active) and reads the input field's file.
    void Show();
    // The main window's input field changed: the file it names now is read, while the window is shown.
    void InputChanged();
    // A bound field or "Set bounds:" changed: the box is drawn again.
    void BoundsChanged();

    // What the window shows now.
    // True while the newest input's file is being read.
    bool Reading() const { return m_shownRead != m_newestRead; }
    // True while the map of a grid is drawn (not a reason, nor the words of a read that takes a while).
    bool MapShown() const { return m_grid != nullptr && !m_showReading; }
    // The grid shown; null while there is none (a reason instead, or nothing read yet).
    const map::MapGrid* Grid() const { return m_grid.get(); }
    // Why there is no map (empty while there is one).
    const std::string& Reason() const { return m_reason; }
    // The map's rectangle in the client area (empty while there is none).
    RECT MapRect() const { return m_layout.map; }
    // The picture the window shows above its status bar, as "Save image..." writes it.
    map::MapImage Picture();

    // "Save image...": asks for a file name and writes the picture there as PNG; an error box when it
    // cannot.
    void SaveImage();

    // The message the read threads post their outcome with.
    static constexpr UINT kReadDone = WM_APP + 1;

  private:
    struct Layout {
        RECT figure{};  // the area above the status bar
        RECT title{};
        RECT map{};
        RECT caption{};
        RECT bar{};
        RECT key{};  // the no-data key beside the bar
    };
    struct ReadShared;
    struct ReadOutcome;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void StartRead();
    void TakeRead(std::unique_ptr<ReadOutcome> outcome);
    void ShowReadout(int x, int y);
    void Relayout();
    void Compose();
    void Invalidate();
    void Paint();
    void FinishDrag(POINT end);
    std::optional<map::BoundBox> DraggedBox(POINT end) const;
    void UpdateCaption();

    HWND m_owner;
    MapSource& m_source;
    FileDialogs& m_dialogs;
    MessageBoxes& m_boxes;
    HWND m_hwnd = nullptr;
    HWND m_status = nullptr;
    HMENU m_menu = nullptr;
    HFONT m_font = nullptr;  // the main window's font
    HFONT m_bold = nullptr;
    int m_textHeight = 13;
    int m_noDataWidth = 0;  // the key's words
    double m_scale = 1.0;   // pixels per pixel at 96 dots per inch

    // The reads: each has a number, the newest the highest; the outcome of an older one is dropped.
    std::shared_ptr<ReadShared> m_shared;
    std::uint64_t m_newestRead = 0;
    std::uint64_t m_shownRead = 0;
    std::string m_readingPath;
    bool m_showReading = false;  // a read has taken a while: the window says so
    std::shared_ptr<const map::MapGrid> m_grid;
    std::string m_reason;

    // The picture, composed into a DIB section when something it shows changes and copied to the screen.
    Layout m_layout;
    HDC m_canvasDc = nullptr;
    HBITMAP m_canvas = nullptr;
    HGDIOBJ m_canvasOld = nullptr;
    std::uint32_t* m_canvasBits = nullptr;
    SIZE m_canvasSize{};
    bool m_stale = true;

    // A drag from m_dragFrom while m_dragging; the rectangle follows the pointer.
    bool m_dragging = false;
    POINT m_dragFrom{};
    POINT m_dragTo{};
    bool m_trackingLeave = false;

    // "Save image...": the folder and filter it was confirmed with last.
    FileDialogRequest m_imageRequest;
};

}  // namespace varnolt::win32
