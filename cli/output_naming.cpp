#include "output_naming.h"

#include <filesystem>
#include <system_error>

namespace varnolt::cli {

namespace fs = std::filesystem;

std::string DerivedOutputName(const std::string& input) {
    if (input.size() <= 3) {
        return "txt";
    }
    return input.substr(0, input.size() - 3) + "txt";
}

std::string DerivedOutputNameIn(const std::string& directory, const std::string& input) {
    const std::string derived = DerivedOutputName(input);
    const std::size_t slash = derived.find_last_of('/');
    const std::string base = slash == std::string::npos ? derived : derived.substr(slash + 1);
    if (directory.empty() || directory.back() == '/') {
        return directory + base;
    }
    return directory + "/" + base;
}

std::string NormalisedPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return path;
    }
    fs::path normal = fs::weakly_canonical(absolute, error);
    if (error) {
        normal = absolute.lexically_normal();
    }
    std::string text = normal.string();
    // "dir/" and "dir" name one thing.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    if (NormalisedPath(a) == NormalisedPath(b)) {
        return true;
    }
    std::error_code error;
    return fs::equivalent(fs::path(a), fs::path(b), error) && !error;
}

}  // namespace varnolt::cli
