/*
 * Names are worked out here as text: an output's from its input's, a path's comparable form, and
 * the message for an input that failed.
 */
#include "output_naming.h"

#include "tool_platform.h"

namespace varnolt::cli {

namespace fs = std::filesystem;

bool DerivableInPlace(const std::string& input) {
    return CharacterCount(PathName(input)) > 3;
}

// The input's own folder is dropped, so "a/x.img" and "b/x.img" get the same name in one
// `directory`.
std::string DerivedOutputNameIn(const std::string& directory, const std::string& input) {
    const std::string base = DerivedTableName(PathName(input));
    // An empty `directory` must get no separator, which would turn a relative name into one at the
    // root.
    if (PathNameStart(directory) == directory.size()) {  // empty, or ending in a separator
        return directory + base;
    }
    return directory + platform::kPreferredSeparator + base;
}

std::string ComparablePath(const std::string& path) {
    return platform::ComparableText(NormalisedPath(path));
}

std::string InputFailure(const std::string& doing, const std::string& input, const std::string& cause) {
    if (platform::UnmatchedPattern(input)) {
        return "no file matches '" + input + "'";
    }
    return "cannot " + doing + " '" + input + "': " + cause;
}

}  // namespace varnolt::cli
