#include "output_naming.h"

#include <cstring>

#include "tool_platform.h"

namespace varnolt::cli {

namespace fs = std::filesystem;

std::string BaseName(const std::string& input) {
    const std::size_t slash = input.find_last_of(platform::kNameBoundaries);
    return slash == std::string::npos ? input : input.substr(slash + 1);
}

bool DerivableInPlace(const std::string& input) {
    return CharacterCount(BaseName(input)) > 3;
}

std::string DerivedOutputNameIn(const std::string& directory, const std::string& input) {
    const std::string base = DerivedTableName(BaseName(input));
    if (directory.empty() || std::strchr(platform::kNameBoundaries, directory.back()) != nullptr) {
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
