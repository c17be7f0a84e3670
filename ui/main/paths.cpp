#include "paths.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace varnolt::ui {

QString OutputNameFor(const QString& inputText) {
    if (inputText.size() <= 3) {
        return QStringLiteral("txt");
    }
    return inputText.left(inputText.size() - 3) + QLatin1String("txt");
}

QString LastPathComponent(const QString& path) {
    // "/" separates folders on every system this program is built for.
    const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')),
                                    path.lastIndexOf(QLatin1Char('/'))});
    return path.mid(cut + 1);
}

std::string ToPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

namespace {

fs::path Normalised(const std::string& text) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(text), ec);
    if (ec) {
        return fs::path(text).lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    if (ec) {
        return absolute.lexically_normal();
    }
    return canonical.lexically_normal();
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
        std::string name = probe.filename().string();
        bool flipped = false;
        for (char& c : name) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::islower(u)) {
                c = static_cast<char>(std::toupper(u));
                flipped = true;
            } else if (std::isupper(u)) {
                c = static_cast<char>(std::tolower(u));
                flipped = true;
            }
        }
        if (!flipped) {
            continue;
        }
        const fs::path other = probe.parent_path() / name;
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
    if (ignoreCase && Lower(a.string()) == Lower(b.string())) {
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
    const fs::file_status status = fs::status(fs::path(path), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

}  // namespace varnolt::ui
