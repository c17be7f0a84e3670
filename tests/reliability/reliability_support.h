#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "conversion_pass.h"
#include "grid_generator.h"

namespace varnolt::reliability {

// The regular generated grid and the table the pass writes of it, made once for the whole test program.
// Fixtures call it before their tests so that a test that makes allocations fail never makes it.
struct GridAndTable {
    std::string grid;
    std::string table;
};

inline const GridAndTable& RegularGridAndTable() {
    static const GridAndTable made = [] {
        GridAndTable result{examples::MakeGridText(), {}};
        MemorySink sink;
        ConversionProgress progress;
        const ConversionFlags flags;
        const NumberFormat format;
        RunConversionPass(result.grid, sink, ConversionBounds::WholeWorld(), flags, format, progress);
        result.table = std::move(sink.bytes);
        return result;
    }();
    return made;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end of scope.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "varnolt-reliability-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // The names in the folder, to show that nothing was left behind.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

// Open descriptors of this process, counted in /proc/self/fd (the count's own descriptor excluded).
inline int OpenDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write fixture " + path);
    }
}

// True when `prefix` is `table` cut after one of its rows (or empty).
inline bool IsWholeRowPrefix(const std::string& prefix, const std::string& table) {
    if (prefix.size() > table.size() || table.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return prefix.empty() || (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, "\r\n") == 0);
}

}  // namespace varnolt::reliability
