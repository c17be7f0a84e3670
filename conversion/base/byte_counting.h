#pragma once

#include <cstddef>
#include <cstdint>

namespace varnolt {

// How often two byte values occur in a text, and how often the first is directly followed by the second.
struct ByteCounts {
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t pairs = 0;
};

// Counts them in one pass over `size` bytes at `data`, 16 bytes at a time where the processor allows:
// every byte of a grid file or a table is looked at, and a byte-by-byte loop would cost as much as the
// work that follows.
ByteCounts CountBytes(const char* data, std::size_t size, char first, char second);

}  // namespace varnolt
