#include "input_bytes.h"

#include <cstring>

#include "tool_platform.h"

namespace varnolt::cli {

InputReader::~InputReader() {
    if (data_ != nullptr) {
        platform::FreePages(data_, capacity_);
    }
}

bool InputReader::Grow(std::size_t bytes, std::size_t keep) {
    if (bytes <= capacity_) {
        return true;
    }
    // Whole blocks of 64 KiB: the loading doubles what it asks for as a stream grows.
    constexpr std::size_t kBlock = 64 * 1024;
    const std::size_t capacity = (bytes + kBlock - 1) / kBlock * kBlock;
    // A stream that grows keeps its bytes where they are, so that the longest one read (an endless one
    // up to the limit) never needs its size twice over.
    if (data_ != nullptr && keep > 0) {
        if (void* grown = platform::GrowPages(data_, capacity_, capacity)) {
            data_ = static_cast<char*>(grown);
            capacity_ = capacity;
            return true;
        }
    }
    void* memory = platform::AllocatePages(capacity);
    if (memory == nullptr) {
        return false;
    }
    if (data_ != nullptr) {
        if (keep > 0) {
            std::memcpy(memory, data_, keep);
        }
        platform::FreePages(data_, capacity_);
    }
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
}

}  // namespace varnolt::cli
