#pragma once

// The rules of file names that every front end keeps alike: the parts of a path, the name of the table
// derived from an input's name, and whether two paths name one file. Names are UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

#include "files/file_platform.h"

namespace varnolt {

namespace file_naming_detail {

// Whether `c` ends a folder or a drive before a file's own name on this system (platform::kNameBoundaries:
// "/"; on Windows "\", "/" and the ":" of a drive).
template <typename Char>
constexpr bool EndsAFolder(Char c) {
    for (const char* boundary = platform::kNameBoundaries; *boundary != '\0'; ++boundary) {
        if (c == static_cast<Char>(*boundary)) {
            return true;
        }
    }
    return false;
}

template <typename Char>
constexpr std::size_t NameStart(std::basic_string_view<Char> path) {
    for (std::size_t at = path.size(); at > 0; --at) {
        if (EndsAFolder(path[at - 1])) {
            return at;
        }
    }
    return 0;
}

template <typename Char>
constexpr std::basic_string_view<Char> Folder(std::basic_string_view<Char> path) {
    const std::size_t start = NameStart(path);
    if (start == 0) {
        return {};
    }
    // The separator before the name is no part of the folder, unless it is a root's ("/", "C:\") or a
    // drive's colon ("C:" of "C:day.txt").
    std::size_t end = start - 1;
    const auto colon = [&](std::size_t at) {
        return path[at] == static_cast<Char>(':') && EndsAFolder(path[at]);
    };
    if (end == 0 || colon(end) || colon(end - 1)) {
        end = start;
    }
    return path.substr(0, end);
}

}  // namespace file_naming_detail

// Where the last component of `path` (a file's own name) begins: after the path's last separator by this
// system's rules, "/" (on Windows also "\" and the ":" of a drive, as in "C:day.txt"); 0 when it has none.
constexpr std::size_t PathNameStart(std::string_view path) {
    return file_naming_detail::NameStart(path);
}
constexpr std::size_t PathNameStart(std::wstring_view path) {
    return file_naming_detail::NameStart(path);
}

// The last component of `path`: "day.txt" of "/data/day.txt" (on Windows also of "C:\data\day.txt" and of
// "C:day.txt"); the whole path when it has no separator, and nothing when it ends in one.
constexpr std::string_view PathName(std::string_view path) {
    return path.substr(PathNameStart(path));
}
constexpr std::wstring_view PathName(std::wstring_view path) {
    return path.substr(PathNameStart(path));
}

// The folder of `path` as typed, without the separator before the name: "/data" of "/data/day.txt"; a root
// keeps its separator ("/" of "/day.txt", on Windows "C:\" of "C:\day.txt") and a drive its colon ("C:" of
// "C:day.txt"); empty for a bare name, which lies in the current folder.
constexpr std::string_view PathFolder(std::string_view path) {
    return file_naming_detail::Folder(path);
}
constexpr std::wstring_view PathFolder(std::wstring_view path) {
    return file_naming_detail::Folder(path);
}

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
