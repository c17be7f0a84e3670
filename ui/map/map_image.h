#pragma once

// The pixels a map is drawn into, in the form both windows show without converting them: each pixel one
// 32-bit word 0xAARRGGBB (in memory on x86 the bytes B, G, R, A), rows from the top, no padding between
// rows. Qt takes it as QImage::Format_ARGB32 over the same memory; Win32 as a top-down 32-bit DIB
// (BITMAPINFOHEADER with biBitCount 32, biCompression BI_RGB and a negative biHeight) for StretchDIBits or
// SetDIBitsToDevice. Every pixel the map draws is opaque.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour_scale.h"

namespace varnolt::map {

constexpr std::uint32_t PixelOf(const Rgba& colour) {
    return static_cast<std::uint32_t>(colour.a) << 24 | static_cast<std::uint32_t>(colour.r) << 16 |
           static_cast<std::uint32_t>(colour.g) << 8 | static_cast<std::uint32_t>(colour.b);
}

constexpr Rgba ColourOf(std::uint32_t pixel) {
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)};
}

struct MapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width x height, row by row from the top

    MapImage() = default;
    MapImage(int w, int h, std::uint32_t fill = 0)
        : width(w > 0 ? w : 0),
          height(h > 0 ? h : 0),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    bool Empty() const { return pixels.empty(); }
    std::uint32_t& At(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    Rgba ColourAt(int x, int y) const { return ColourOf(At(x, y)); }
    // Bytes from one row to the next, for the windows' bitmap calls.
    std::size_t Stride() const { return static_cast<std::size_t>(width) * sizeof(std::uint32_t); }
};

}  // namespace varnolt::map
