#pragma once

// What the tests of the Convert command and of the Win32 window share: a scratch folder named in UTF-8,
// whole files read and written as bytes, and the rows of a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "files/file_platform.h"
#include "temp_dir.h"

namespace varnolt::test {

// A scratch folder (tests/support's TempDir) whose paths are given as UTF-8 text, as the windows take them.
class ScratchDir {
  public:
    // The UTF-8 text of the path of `name` in the folder (the folder itself for an empty name).
    std::string Text(const std::string& name = {}) const {
        return platform::TextFromPath(name.empty() ? dir_.Path() : dir_ / name);
    }
    // The names in the folder, to show what was left behind.
    std::set<std::string> Names() const { return dir_.Names(); }

  private:
    varnolt::testing::TempDir dir_;
};

// The windows name files by UTF-8 text: the bytes of one, "(missing)" when there is none.
inline std::string ReadBytes(const std::string& pathText) {
    return varnolt::testing::ReadFileBytes(platform::PathFromText(pathText)).value_or("(missing)");
}

inline void WriteBytes(const std::string& pathText, const std::string& bytes) {
    varnolt::testing::WriteBytes(platform::PathFromText(pathText), bytes);
}

// The rows of a table, line ends (CR LF) cut off.
inline std::vector<std::string> Rows(const std::string& pathText) {
    std::vector<std::string> rows;
    std::istringstream in(ReadBytes(pathText));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        rows.push_back(line);
    }
    return rows;
}

// The rows of the regular 288 x 180 grid's table.
inline constexpr std::size_t kRegularRows = 288 * 180;

}  // namespace varnolt::test
