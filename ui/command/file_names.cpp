#include "file_names.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/file_platform.h"
#include "product/product.h"
#include "product/product_table.h"

namespace fs = std::filesystem;
using varnolt::platform::PathFromText;
using varnolt::platform::TextFromPath;

namespace varnolt::ui {

std::string OutputNameFor(const std::string& inputText) {
    // Back over three code points: a UTF-8 continuation byte is 10xxxxxx.
    std::size_t cut = inputText.size();
    for (int characters = 0; characters < 3 && cut > 0; ++characters) {
        do {
            --cut;
        } while (cut > 0 && (static_cast<unsigned char>(inputText[cut]) & 0xC0) == 0x80);
    }
    return inputText.substr(0, cut) + "txt";
}

std::string LastPathComponent(const std::string& path) {
    // "/" separates folders on every system this program is built for.
    const std::size_t cut = path.find_last_of("\\:/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

fs::path Normalised(const std::string& text) {
    std::error_code ec;
    const fs::path given = PathFromText(text);
    fs::path absolute = fs::absolute(given, ec);
    if (ec) {
        return given.lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    if (ec) {
        return absolute.lexically_normal();
    }
    return canonical.lexically_normal();
}

// ASCII letters in lower case; other bytes (the parts of longer UTF-8 characters among them) unchanged.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Whether the file system holding `path` ignores letter case: the nearest existing part of the path is
// looked up again with its last component's letters flipped. Without such a letter, the platform's rule.
bool FileSystemIgnoresCase(const fs::path& path) {
    std::error_code ec;
    for (fs::path probe = path; !probe.empty() && probe != probe.root_path(); probe = probe.parent_path()) {
        if (!fs::exists(probe, ec)) {
            continue;
        }
        std::string name = TextFromPath(probe.filename());
        bool flipped = false;
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
                flipped = true;
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
                flipped = true;
            }
        }
        if (!flipped) {
            continue;
        }
        const fs::path other = probe.parent_path() / PathFromText(name);
        return fs::exists(other, ec) && fs::equivalent(other, probe, ec);
    }
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

}  // namespace

bool SameFile(const std::string& first, const std::string& second, CaseRule rule) {
    if (first == second) {
        return true;
    }
    if (first.empty() || second.empty()) {
        return false;
    }
    const fs::path a = Normalised(first);
    const fs::path b = Normalised(second);
    if (a == b) {
        return true;
    }
    bool ignoreCase = rule == CaseRule::Insensitive;
    if (rule == CaseRule::FileSystem) {
        ignoreCase = FileSystemIgnoresCase(a) || FileSystemIgnoresCase(b);
    }
    if (ignoreCase && Lower(TextFromPath(a)) == Lower(TextFromPath(b))) {
        return true;
    }
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec) && !ec;
    }
    return false;
}

bool FileExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromText(path), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::string RecognisedGridPatterns() {
    std::string patterns;
    const auto add = [&patterns](std::string_view pattern) {
        if (!patterns.empty()) {
            patterns += "; ";
        }
        patterns += pattern;
    };
    for (const std::string_view extension : GridExtensions()) {
        add("*." + std::string(extension));
    }
    add("*.mon");
    for (const ProductDescription& description : kProducts) {
        if (!description.namePrefix.empty()) {
            add(std::string(description.namePrefix) + "*");
        }
    }
    return patterns;
}

}  // namespace varnolt::ui
