#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnolt::cli {

// Reads input files whole into memory that it keeps for the next file. The memory is mapped in one step
// rather than page by page as it is first written, and reused afterwards: first touches of fresh pages
// are a large share of the time of a run that converts one file, and a batch touches them once.
class InputReader {
  public:
    InputReader() = default;
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The whole content of the file at `path` (open, read, close, each step checked), valid until the
    // next Read. Throws ConversionError naming the file and the cause, as the conversion's own loading
    // does.
    std::string_view Read(const std::string& path);

  private:
    void Reserve(std::size_t bytes, const std::string& path);

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace varnolt::cli
