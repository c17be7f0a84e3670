#pragma once

// What the tests of the Convert command and of the Win32 window share: a scratch folder, whole files
// read and written as bytes, and the regular grid with the rows of its table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "file_platform.h"

namespace varnolt::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("varnolt-window-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            ADD_FAILURE() << "cannot create a temporary folder";
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The UTF-8 text of the path of `name` in the folder (the folder itself for an empty name).
    std::string Text(const std::string& name = {}) const {
        return platform::TextFromPath(name.empty() ? path_ : path_ / platform::PathFromText(name));
    }

  private:
    std::filesystem::path path_;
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
