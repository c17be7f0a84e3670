#pragma once

#include <string>

namespace varnolt::cli {

// The table name the window proposes for an input: the input path with its last three characters
// replaced by "txt" (no extension is looked for), or "txt" alone for a path of one to three characters.
std::string DerivedOutputName(const std::string& input);

// The input's own name: what follows its last folder separator (on Windows also a drive's ":").
std::string BaseName(const std::string& input);

// True when the table's name may be derived from the input's in place: its own name has more than three
// characters, so that the three replaced stay within it (from "sub/x", the text rule would make "sutxt",
// a name in another folder).
bool DerivableInPlace(const std::string& input);

// The name derived from the input's own name, placed in `directory`. Folders are separated by "/", and on
// Windows also by "\\" (the one put between) and a drive's ":".
std::string DerivedOutputNameIn(const std::string& directory, const std::string& input);

// The path made absolute and normalised, links resolved as far as the path exists; the text itself when
// that fails.
std::string NormalisedPath(const std::string& path);

// NormalisedPath in the form in which two names of one file compare equal (on Windows, letter case aside).
std::string ComparablePath(const std::string& path);

// True when the two paths name one file: equal as text, equal once both are made absolute and
// normalised (letter case aside on Windows), or, when both exist, one and the same file (hard and
// symbolic links included).
bool SameFile(const std::string& a, const std::string& b);

// Why an input could not be used: "cannot DOING 'INPUT': CAUSE", or "no file matches 'INPUT'" for a
// wildcard pattern that matched no file (which only Windows leaves to the tool).
std::string InputFailure(const std::string& doing, const std::string& input, const std::string& cause);

}  // namespace varnolt::cli
