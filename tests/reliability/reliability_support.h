#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "conversion_pass.h"
#include "file_bytes.h"
#include "grid_generator.h"
#include "temp_dir.h"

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

using varnolt::testing::TempDir;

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

using varnolt::testing::ReadBytes;
using varnolt::testing::WriteBytes;

// True when `prefix` is `table` cut after one of its rows (or empty).
inline bool IsWholeRowPrefix(const std::string& prefix, const std::string& table) {
    if (prefix.size() > table.size() || table.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return prefix.empty() || (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, "\r\n") == 0);
}

}  // namespace varnolt::reliability
