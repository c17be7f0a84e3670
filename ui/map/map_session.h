#pragma once

// The map window of both desktop programs, with no toolkit in it: what it shows for the file named in the
// main window's input field and how it answers the pointer. A window (Qt on Linux, Win32 on Windows) is a
// thin view that implements MapWindow and calls the session:
//
//   - "&Map..." shows the map window and calls Open; closing it calls Close. While open, every change of
//     the input field calls InputChanged, and every change of "Set bounds:" or of a bound field calls
//     BoundsChanged.
//   - The file is read off the window's thread (a named pipe or a slow disk never stops the window
//     answering), by LoadMapGrid, the converter's one reader as the Convert command reads it. Meanwhile
//     the window shows ShowReason("Reading ..."). The reading thread hands its result to Post, which the
//     window runs on its own thread (Qt: QMetaObject::invokeMethod with Qt::QueuedConnection; Win32:
//     PostMessage of a message whose handler runs the task). The result of a file the field no longer
//     names is dropped; a thread that waits on a pipe no one writes is left waiting and costs nothing.
//   - ShowMap asks the window to draw again: the view calls Draw(width, height) for the size of its map
//     area and shows the pixels as they are (map_image.h: 0xAARRGGBB words, rows from the top; Qt
//     QImage::Format_ARGB32, Win32 StretchDIBits of a top-down 32-bit DIB), with the grid's Title and,
//     for the colour bar, DrawColourBar / ColourBarTicks of Grid()->Scale() and Grid()->ScaleCaption().
//     ShowReason replaces the map with the file's reason ("The file ... does not exist.").
//   - Pointer positions are given in pixels of the map area, from its top left corner (the pixel in column
//     c and row r spans c to c + 1: a pointer over it is at c + 0.5, r + 0.5), with the size the map was
//     drawn at (MapFrame). PointerAt writes the read-out of the cell under it (MapGrid::Readout) in the
//     status line; a drag from where the button went down to where it came up gives the bound fields that
//     cover the rectangle (BoundsOfDrag): SetBounds ticks "Set bounds:" and puts them in the four fields,
//     which the Convert command then reads as it reads typed ones.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "convert_command.h"
#include "map_drawing.h"
#include "map_grid.h"
#include "map_image.h"

namespace varnolt::map {

// What the map needs of the two windows. Texts are UTF-8. Every call comes on the window's thread but Post.
class MapWindow {
  public:
    virtual ~MapWindow() = default;

    // ---- the main window
    // The text of the input field, exactly as it stands.
    virtual std::string InputText() = 0;
    // Whether "Set bounds:" is ticked, and the value of a bound field as the Convert command reads it.
    virtual bool BoundsTicked() = 0;
    virtual int BoundValue(ui::BoundField field) = 0;
    // Ticks "Set bounds:" (its handler runs as for a click, switching the bound controls on) and shows the
    // box's degrees in the four fields.
    virtual void SetBounds(const BoundBox& box) = 0;

    // ---- the map window
    // Draws the map again (through MapSession::Draw): a new grid, or the box changed.
    virtual void ShowMap() = 0;
    // Shows `reason` where the map would be: why the file gives none, or that it is being read.
    virtual void ShowReason(const std::string& reason) = 0;
    // The status line: the read-out of the cell under the pointer, or a hint.
    virtual void ShowStatus(const std::string& text) = 0;

    // Runs `task` on the window's thread soon. Called from a reading thread; the window must take tasks
    // for as long as the session lives.
    virtual void Post(std::function<void()> task) = 0;
};

// Reads the file at a path for the map (LoadMapGrid; tests give their own).
using GridReader = std::function<MapLoad(const std::string& path)>;

class MapSession {
  public:
    // The status line's text when the pointer is over no cell.
    static constexpr const char* kHint = "Point at a cell to read it; drag a rectangle to set the bounds.";

    explicit MapSession(MapWindow& window, GridReader reader = LoadMapGrid);
    // Results still to come are dropped.
    ~MapSession();
    MapSession(const MapSession&) = delete;
    MapSession& operator=(const MapSession&) = delete;

    // The map window was shown: reads the file the input field names (again, if it was read before) and
    // follows the field from now on.
    void Open();
    // The map window was closed: follows the field no more; a read under way is dropped.
    void Close();
    bool Following() const { return m_following; }

    // The input field changed: reads the file it names now, unless it names the file shown or being read.
    void InputChanged();
    // "Set bounds:" or a bound field changed: the map is drawn again.
    void BoundsChanged();

    // The pointer at (x, y) of a map drawn at `frame`'s size, and the pointer gone from the map.
    void PointerAt(const MapFrame& frame, double x, double y);
    void PointerLeft();
    // A drag from (x0, y0) to (x1, y1): sets the bound fields that cover it (nothing for a click).
    void Dragged(const MapFrame& frame, double x0, double y0, double x1, double y1);

    // The grid shown; null while reading and when the file gives none (Reason then says why).
    const std::shared_ptr<const MapGrid>& Grid() const { return m_grid; }
    const std::string& Reason() const { return m_reason; }
    bool Reading() const { return m_reading; }
    // The path of the file shown or being read, as the input field gave it.
    const std::string& Path() const { return m_path; }
    // The box drawn: the bound fields' when "Set bounds:" is ticked and they are in order.
    std::optional<BoundBox> Box() const;

    // The map at width x height pixels: the cells, the coastlines and the box; empty without a grid.
    MapImage Draw(int width, int height) const;

  private:
    // What a reading thread reaches: the session while it lives (cleared, under the lock, when it ends).
    struct Mailbox {
        std::mutex mutex;
        MapSession* session = nullptr;
        MapWindow* window = nullptr;
    };

    void Read();
    void Deliver(unsigned long generation, MapLoad load);

    MapWindow& m_window;
    GridReader m_reader;
    std::shared_ptr<Mailbox> m_mailbox;
    bool m_following = false;
    bool m_reading = false;
    unsigned long m_generation = 0;
    std::string m_path;
    std::shared_ptr<const MapGrid> m_grid;
    std::string m_reason;
};

}  // namespace varnolt::map
