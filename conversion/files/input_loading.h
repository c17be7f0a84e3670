#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnolt {

// The most bytes an input file may hold. A grid of the finest layout these files come in is a few
// megabytes; anything past this is not a grid (an endless device, a wrong file) and is refused before it
// is read whole, by every front end alike.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// "larger than 256 MiB, ...": why an input past kMaxInputBytes is refused, for messages.
std::string InputTooLargeText();

// Memory that loading a file fills, kept by its owner from one file to the next where it likes.
class InputBuffer {
  public:
    virtual ~InputBuffer() = default;
    virtual char* Data() = 0;
    virtual std::size_t Capacity() const = 0;
    // Room for at least `bytes`, the first `keep` bytes kept; false when there is no memory for it.
    virtual bool Grow(std::size_t bytes, std::size_t keep) = 0;
};

// An InputBuffer over a string.
class StringInputBuffer final : public InputBuffer {
  public:
    char* Data() override { return text_.data(); }
    std::size_t Capacity() const override { return text_.size(); }
    bool Grow(std::size_t bytes, std::size_t keep) override;
    // The bytes loaded last, taken over.
    std::string Take(std::size_t size);

  private:
    std::string text_;
};

// Reads the whole file at `path` (open, read, close, each step checked) into `buffer`: the bytes, valid
// until the buffer is used again. A pipe or device is read through the one opening until its end. Throws
// ConversionError naming the file and the cause, a file larger than kMaxInputBytes included (a regular
// file before any byte is read, a stream as soon as it passes the limit).
std::string_view LoadInput(const std::string& path, InputBuffer& buffer);

// The head of the file at `path`: its first three lines whole, however long, with the start of the fourth
// (which shows the third complete), or the whole file when it is shorter; what a series needs to know of
// a file before it reads it whole. Throws ConversionError saying "it cannot be opened" or "it cannot be
// read", or that the lines are too long (past kMaxInputBytes).
std::string LoadHead(const std::string& path);

// The whole file at `path` as a string, by LoadInput.
std::string ReadWholeFile(const std::string& path);

}  // namespace varnolt
