#pragma once

// What the map window (map_window.h) reads of the main window and sets in it.
#include <string>

#include "convert_command.h"
#include "map_drawing.h"

namespace varnolt::win32 {

class MapSource {
  public:
    virtual ~MapSource() = default;
    // The input field's text, as typed (UTF-8).
    virtual std::string MapInputText() = 0;
    // Whether "Set bounds:" is ticked, and a bound field's value as the Convert command reads it.
    virtual bool MapBoundsTicked() = 0;
    virtual int MapBoundValue(ui::BoundField field) = 0;
    // A rectangle dragged on the map: ticks "Set bounds:" as a click does and sets the four fields.
    virtual void SetBoundsFromMap(const map::BoundBox& box) = 0;
    // False while the main window takes no input (a modal box or dialog of it is up): a drag sets nothing.
    virtual bool MapTakesInput() = 0;
    // Whether the main window shows the busy cursor (a run is converting, no modal box is up).
    virtual bool MapBusyCursor() = 0;
};

}  // namespace varnolt::win32
