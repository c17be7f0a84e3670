#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/input_loading.h"

namespace varnolt::cli {

// Reads input files whole (by the conversion's LoadInput) into memory that it keeps for the next file.
// The memory is mapped in one step rather than page by page as it is first written, and reused
// afterwards: first touches of fresh pages are a large share of the time of a run that converts one
// file, and a batch touches them once.
class InputReader final : private InputBuffer {
  public:
    InputReader() = default;
    ~InputReader() override;
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The whole content of the file at `path`, valid until the next Read. Throws ConversionError naming
    // the file and the cause.
    std::string_view Read(const std::string& path) { return LoadInput(path, *this); }

  private:
    char* Data() override { return data_; }
    std::size_t Capacity() const override { return capacity_; }
    bool Grow(std::size_t bytes, std::size_t keep) override;

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace varnolt::cli
