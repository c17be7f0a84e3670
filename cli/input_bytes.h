#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnolt::cli {

// The whole content of an input file, read into memory that is mapped in one step rather than page by
// page as it is first written (a run converts one file and exits, and first touches of fresh pages are
// a large share of its time).
class InputBytes {
  public:
    InputBytes() = default;
    ~InputBytes();
    InputBytes(InputBytes&& other) noexcept;
    InputBytes& operator=(InputBytes&& other) noexcept;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    std::string_view View() const { return {data_, size_}; }

  private:
    friend InputBytes ReadInputBytes(const std::string& path);
    void Release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped; 0 when `text_` holds the content
    std::string text_;
};

// Reads the file at `path` whole (open, read, close, each step checked). Throws ConversionError naming the
// file and the cause, as the conversion's own loading does.
InputBytes ReadInputBytes(const std::string& path);

}  // namespace varnolt::cli
