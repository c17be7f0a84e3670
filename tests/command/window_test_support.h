#pragma once

// What the tests of the Convert command and of the Win32 window share: a scratch folder named in UTF-8,
// whole files read and written as bytes, and the rows of a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_platform.h"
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

inline std::string ReadBytes(const std::string& pathText) {
    std::ifstream in(platform::PathFromText(pathText), std::ios::binary);
    if (!in) {
        return "(missing)";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& pathText, const std::string& bytes) {
    std::ofstream out(platform::PathFromText(pathText), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << pathText;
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
