#pragma once

// The file names the windows work with, as UTF-8 text: the output name proposed for an input, the name the
// replacement question shows, and the two questions the Convert command asks the file system.
#include <string>

namespace varnolt::ui {

// The output name that choosing an input proposes: the input text with its last three characters replaced
// by "txt", whatever they are; "txt" alone for a text of one to three characters. A character is one
// code point of the UTF-8 text. The caller leaves the output field alone when the input text is empty.
std::string OutputNameFor(const std::string& inputText);

// The last component of a path as the replacement question names it: the text after the last "\" or ":",
// and after the last "/" where that separates folders; the whole text if it has none.
std::string LastPathComponent(const std::string& path);

// How the same-file check compares letter case.
enum class CaseRule {
    FileSystem,  // ignore case where the file system at the paths does (found out by asking it)
    Sensitive,
    Insensitive,
};

// Whether two paths name one file: equal text; or equal once both are made absolute and normalised
// ("." and ".." and links resolved), letter case ignored where the file system ignores it; or, when both
// exist, one and the same file. An empty path names no file, so only two empty paths match.
bool SameFile(const std::string& first, const std::string& second, CaseRule rule = CaseRule::FileSystem);

// The patterns of every file name the converter recognises a grid by, separated by "; ": the products'
// extensions ("*.ept"), a month's file ("*.mon") and the beginnings of the OMI files' names
// ("L3_ozone_omi_*"), as a file dialog's filter takes them.
std::string RecognisedGridPatterns();

// Whether a file that is not a folder exists at `path` (links followed).
bool FileExists(const std::string& path);

}  // namespace varnolt::ui
