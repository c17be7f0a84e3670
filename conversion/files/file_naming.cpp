#include "files/file_naming.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/name_text.h"
#include "files/file_platform.h"

namespace varnolt {

namespace fs = std::filesystem;

namespace {

bool ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether the file system holding `path` ignores letter case: the nearest existing part of the path with
// a letter in its last component is looked up again with those letters flipped. Without such a part,
// the rule of the system the program runs on.
bool FileSystemIgnoresCase(const fs::path& path) {
    std::error_code ec;
    for (fs::path probe = path; !probe.empty() && probe != probe.root_path(); probe = probe.parent_path()) {
        if (!fs::exists(probe, ec)) {
            continue;
        }
        std::string name = platform::TextFromPath(probe.filename());
        bool flipped = false;
        for (char& c : name) {
            if (text::IsLetter(c)) {
                c = static_cast<char>(c ^ 0x20);
                flipped = true;
            }
        }
        if (!flipped) {
            continue;
        }
        const fs::path other = probe.parent_path() / platform::PathFromText(name);
        return platform::SameExistingFile(platform::TextFromPath(other), platform::TextFromPath(probe));
    }
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += ContinuationByte(c) ? 0 : 1;
    }
    return count;
}

std::string DerivedTableName(std::string_view input) {
    std::size_t cut = input.size();
    for (int characters = 0; characters < 3 && cut > 0; ++characters) {
        do {
            --cut;
        } while (cut > 0 && ContinuationByte(input[cut]));
    }
    return std::string(input.substr(0, cut)) + "txt";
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

bool SameFile(const std::string& first, const std::string& second, CaseRule rule) {
    if (first == second) {
        return true;
    }
    if (first.empty() || second.empty()) {
        return false;
    }
    const std::string a = NormalisedPath(first);
    const std::string b = NormalisedPath(second);
    if (a == b) {
        return true;
    }
    bool ignoreCase = rule == CaseRule::Insensitive;
    if (rule == CaseRule::FileSystem) {
        ignoreCase = FileSystemIgnoresCase(platform::PathFromText(a)) ||
                     FileSystemIgnoresCase(platform::PathFromText(b));
    }
    if (ignoreCase && text::Lowered(a) == text::Lowered(b)) {
        return true;
    }
    return platform::SameExistingFile(first, second);
}

}  // namespace varnolt
