#pragma once

// The file names the windows work with, as UTF-8 text: the names a grid is recognised by, and whether a
// file exists. The output name proposed for an input
// (DerivedTableName) and the same-file check (SameFile) are the tool's too: file_naming.h.
#include <string>

#include "files/file_naming.h"

namespace varnolt::ui {

// The patterns of every file name the converter recognises a grid by, separated by "; ": the products'
// extensions ("*.ept"), a month's file ("*.mon") and the beginnings of the OMI files' names
// ("L3_ozone_omi_*"), as a file dialog's filter takes them.
std::string RecognisedGridPatterns();

// Whether a file that is not a folder exists at `path` (links followed).
bool FileExists(const std::string& path);

}  // namespace varnolt::ui
