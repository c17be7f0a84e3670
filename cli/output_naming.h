#pragma once

#include <string>

#include "files/file_naming.h"

namespace varnolt::cli {

// True when the table's name may be derived from the input's in place (DerivedTableName of
// file_naming.h): its own name has more than three characters, so that the three replaced stay within it
// (from "sub/x", the rule would make "sutxt", a name in another folder).
bool DerivableInPlace(const std::string& input);

// The name derived from the input's own name, placed in `directory`. Folders are separated by "/", and on
// Windows also by "\\" (the one put between) and a drive's ":".
std::string DerivedOutputNameIn(const std::string& directory, const std::string& input);

// NormalisedPath (file_naming.h) in the form in which two names of one file compare equal (on Windows,
// letter case aside).
std::string ComparablePath(const std::string& path);

// Why an input could not be used: "cannot DOING 'INPUT': CAUSE", or "no file matches 'INPUT'" for a
// wildcard pattern that matched no file (which only Windows leaves to the tool).
std::string InputFailure(const std::string& doing, const std::string& input, const std::string& cause);

}  // namespace varnolt::cli
