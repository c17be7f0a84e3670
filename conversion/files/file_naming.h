#pragma once

// The rules of file names that every front end keeps alike: the name of the table derived from an
// input's name, and whether two paths name one file. Names are UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnolt {

// The number of characters (code points) of UTF-8 text: every byte that is not a continuation byte
// (10xxxxxx) begins one.
std::size_t CharacterCount(std::string_view text);

// The table name derived from an input name: the name with its last three characters replaced by "txt"
// (no extension is looked for: "x.html" gives "x.htxt"), or "txt" alone for a name of one to three
// characters. A character is one code point, so "données" loses "ées" whole.
std::string DerivedTableName(std::string_view input);

// How the same-file check compares letter case.
enum class CaseRule {
    FileSystem,  // ignore case where the file system at the paths does (found out by asking it)
    Sensitive,
    Insensitive,
};

// The path made absolute and normalised ("." and ".." gone, links resolved as far as the path exists, no
// separator at the end but a root's); the text itself when that fails.
std::string NormalisedPath(const std::string& path);

// Whether two paths name one file: equal text; or equal once both are made absolute and normalised,
// letter case ignored where the file system ignores it; or, when both exist, one and the same file (hard
// and symbolic links included). An empty path names no file, so only two empty paths match.
bool SameFile(const std::string& first, const std::string& second, CaseRule rule = CaseRule::FileSystem);

}  // namespace varnolt
