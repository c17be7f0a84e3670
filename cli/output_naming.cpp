#include "output_naming.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "tool_platform.h"

namespace varnolt::cli {

namespace fs = std::filesystem;

std::string DerivedOutputName(const std::string& input) {
    if (input.size() <= 3) {
        return "txt";
    }
    return input.substr(0, input.size() - 3) + "txt";
}

std::string BaseName(const std::string& input) {
    const std::size_t slash = input.find_last_of(platform::kNameBoundaries);
    return slash == std::string::npos ? input : input.substr(slash + 1);
}

bool DerivableInPlace(const std::string& input) {
    return BaseName(input).size() > 3;
}

std::string DerivedOutputNameIn(const std::string& directory, const std::string& input) {
    const std::string base = DerivedOutputName(BaseName(input));
    if (directory.empty() || std::strchr(platform::kNameBoundaries, directory.back()) != nullptr) {
        return directory + base;
    }
    return directory + platform::kPreferredSeparator + base;
}

std::string NormalisedPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(platform::PathFromText(path), error);
    if (error) {
        return path;
    }
    fs::path normal = fs::weakly_canonical(absolute, error);
    if (error) {
        normal = absolute.lexically_normal();
    }
    std::string text = platform::TextFromPath(normal);
    // "dir/" and "dir" name one thing; a root ("/", "C:\\") stays as it is.
    while (text.size() > 1 && std::strchr(platform::kFolderSeparators, text.back()) != nullptr &&
           text[text.size() - 2] != ':') {
        text.pop_back();
    }
    return text;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    if (ComparablePath(a) == ComparablePath(b)) {
        return true;
    }
    return platform::SameExistingFile(a, b);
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
