#pragma once

#include <string>

namespace varnolt::cli {

// The table name the window proposes for an input: the input path with its last three characters
// replaced by "txt" (no extension is looked for), or "txt" alone for a path of one to three characters.
std::string DerivedOutputName(const std::string& input);

// The derived name's last component, placed in `directory`.
std::string DerivedOutputNameIn(const std::string& directory, const std::string& input);

// The path made absolute and normalised, links resolved as far as the path exists; the text itself when
// that fails.
std::string NormalisedPath(const std::string& path);

// True when the two paths name one file: equal as text, equal once both are made absolute and
// normalised, or, when both exist, one and the same file (hard and symbolic links included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace varnolt::cli
