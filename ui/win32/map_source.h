#pragma once

// What the map window (map_window.h) asks of the main window: the input field, the bound fields and
// "Set bounds:", and the busy cursor.
#include <optional>
#include <string>

#include "map_drawing.h"

namespace varnolt::win32 {

class MapSource {
  public:
    virtual ~MapSource() = default;
    // The input field's text, as typed (UTF-8).
    virtual std::string MapInputText() = 0;
    // The box of the bound fields while "Set bounds:" is ticked and the fields are in the order the
    // Convert command accepts; none otherwise.
    virtual std::optional<map::BoundBox> MapBoundsBox() = 0;
    // A rectangle dragged on the map: sets the four fields to `box` and ticks "Set bounds:" as a click
    // would. False when the main window takes no input now (a modal box of it is up).
    virtual bool SetBoundsFromMap(const map::BoundBox& box) = 0;
    // Whether the main window shows the busy cursor (a run is converting, no modal box is up).
    virtual bool MapBusyCursor() = 0;
};

}  // namespace varnolt::win32
