#pragma once

#include <QString>

#include <string>

namespace varnolt::ui {

// The output name that choosing an input proposes: the input text with its last three
// characters replaced by "txt", whatever they are; "txt" alone for a text of one to three characters.
// The caller leaves the output field alone when the input text is empty.
QString OutputNameFor(const QString& inputText);

// The last component of a path as the replacement question names it: the text after the last
// "\" or ":", and after the last "/" where that separates folders; the whole text if it has none.
QString LastPathComponent(const QString& path);

// A field's text as an 8-bit path of the system (the local 8-bit encoding), unchanged otherwise.
std::string ToPath(const QString& text);

// How the same-file check compares letter case.
enum class CaseRule {
    FileSystem,  // ignore case where the file system at the paths does (found out by asking it)
    Sensitive,
    Insensitive,
};

// Whether two paths name one file: equal text; or equal once both are made absolute and
// normalised ("." and ".." and links resolved), letter case ignored where the file system ignores it; or,
// when both exist, one and the same file. An empty path names no file, so only two empty paths match.
bool SameFile(const std::string& first, const std::string& second, CaseRule rule = CaseRule::FileSystem);

// Whether a file that is not a folder exists at `path` (links followed).
bool FileExists(const std::string& path);

}  // namespace varnolt::ui
