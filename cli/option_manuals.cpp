// option_manuals: writes the OPTIONS sections of the tool's manuals from the option table, or checks
// that they are the table's:
//   option_manuals --write|--check MAN_PAGE WINDOWS_MANUAL
// MAN_PAGE is cli/varnolt-convert.1, whose lines from ".SH OPTIONS" to the next ".SH" are the section;
// WINDOWS_MANUAL is packaging/windows/varnolt-convert.txt, whose lines from "OPTIONS" to the next
// heading (a line of capitals) are. The rest of both files is written by hand. With --check the status
// is 1, naming the file, when a section differs. (cmake --build build --target update_manuals runs
// --write.)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "option_text.h"

namespace {

bool Read(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return static_cast<bool>(file);
}

// `text` with its OPTIONS section replaced by `section`: "" when it has none.
std::string WithSection(const std::string& text, const std::string& section, bool manPage) {
    const std::string start = manPage ? ".SH OPTIONS\n" : "OPTIONS\n";
    std::size_t begin = text.rfind(start, 0) == 0 ? 0 : text.find('\n' + start);
    if (begin == std::string::npos) {
        return {};
    }
    begin += begin == 0 ? 0 : 1;
    std::size_t end = begin + start.size();
    while (end < text.size()) {
        const std::size_t next = text.find('\n', end);
        const std::string line = text.substr(end, next == std::string::npos ? std::string::npos : next - end);
        const bool heading =
            manPage
                ? line.rfind(".SH ", 0) == 0
                : !line.empty() && line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos;
        if (heading) {
            break;
        }
        end = next == std::string::npos ? text.size() : next + 1;
    }
    // The plain text keeps a blank line before its next heading.
    return text.substr(0, begin) + section + (manPage ? "" : "\n") + text.substr(end);
}

}  // namespace

int main(int argc, char** argv) {
    const bool write = argc == 4 && std::strcmp(argv[1], "--write") == 0;
    if (argc != 4 || (!write && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: option_manuals --write|--check MAN_PAGE WINDOWS_MANUAL\n");
        return 2;
    }
    int status = 0;
    for (const int i : {2, 3}) {
        const bool manPage = i == 2;
        std::string text;
        if (!Read(argv[i], text)) {
            std::fprintf(stderr, "option_manuals: cannot read %s\n", argv[i]);
            return 2;
        }
        const std::string made = WithSection(
            text, manPage ? varnolt::cli::ManPageOptions() : varnolt::cli::WindowsManualOptions(), manPage);
        if (made.empty()) {
            std::fprintf(stderr, "option_manuals: %s has no OPTIONS section\n", argv[i]);
            return 2;
        }
        if (made == text) {
            continue;
        }
        if (write) {
            std::ofstream(argv[i], std::ios::binary) << made;
            std::printf("option_manuals: wrote the OPTIONS of %s\n", argv[i]);
        } else {
            std::fprintf(stderr,
                         "option_manuals: the OPTIONS of %s are not the option table's; run "
                         "cmake --build BUILD --target update_manuals\n",
                         argv[i]);
            status = 1;
        }
    }
    return status;
}
