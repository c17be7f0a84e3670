#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnolt::testing {

// The bytes of a whole file; nothing when it cannot be opened.
inline std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a whole file; empty when it cannot be opened.
inline std::string ReadBytes(const std::filesystem::path& path) {
    return ReadFileBytes(path).value_or(std::string());
}

// Makes the file hold exactly `bytes`. Throws when it cannot, so that a test fails at its fixture rather
// than later at what it checks.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write the test's file " + path.filename().generic_string());
    }
}

}  // namespace varnolt::testing
