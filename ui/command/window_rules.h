#pragma once

// What both windows (Qt on Linux, Win32 on Windows) do alike that is not drawing: the filter lists of
// the two file dialogs, the values "Reset" puts in the bound fields, and the controls "Set bounds:"
// switches on and off. Closing during a run is the Convert command's (ConvertCommand::RequestClose).
#include <string>
#include <vector>

#include "convert_command.h"

namespace varnolt::ui {

// One entry of a file dialog's filter list: what the list shows and the patterns it stands for,
// separated by "; ".
struct FileFilter {
    std::string text;
    std::string patterns;
};

// The Open dialog's list, the first entry chosen: the ep* files by their extensions, the grid files
// (every name the converter recognises a grid by, RecognisedGridPatterns), and all files.
std::vector<FileFilter> OpenDialogFilters();
// The Save dialog's list: the text files.
std::vector<FileFilter> SaveDialogFilters();

// The value "Reset" puts in a bound field: the whole globe (north 90, south -90, east 180, west -180).
int ResetBoundValue(BoundField field);

// The controls "Set bounds:" switches on and off, in the order they are switched: the four fields (with
// their arrows, where a window draws them apart), their four labels, and "Reset".
enum class BoundsControl {
    FieldNorth,
    FieldSouth,
    FieldEast,
    FieldWest,
    LabelNorth,
    LabelSouth,
    LabelEast,
    LabelWest,
    Reset,
};
inline constexpr BoundsControl kBoundsControls[] = {
    BoundsControl::FieldNorth, BoundsControl::FieldSouth, BoundsControl::FieldEast,
    BoundsControl::FieldWest,  BoundsControl::LabelNorth, BoundsControl::LabelSouth,
    BoundsControl::LabelEast,  BoundsControl::LabelWest,  BoundsControl::Reset,
};

}  // namespace varnolt::ui
