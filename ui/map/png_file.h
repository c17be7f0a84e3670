#pragma once

// A picture of the map as a PNG file, without a toolkit or an image library: 8-bit RGB (every pixel the map
// draws is opaque), each row filtered as PNG allows, compressed by a small deflate of its own (LZ77 over a
// 32 KiB window with the fixed Huffman codes) inside the zlib stream PNG asks for. Both windows' "Save
// image..." can write through it.
#include <string>

#include "map_image.h"

namespace varnolt::map {

// The bytes of the PNG file of `image`. Throws std::invalid_argument for an empty picture, which PNG
// cannot hold.
std::string PngBytes(const MapImage& image);

// Writes the PNG file of `image` to `path` (UTF-8) as the tables are written: under a temporary name
// beside it, put in its place when whole, replacing a file there (a link followed to the file it leads
// to), so that a failure leaves the old file as it was, or none. Throws ConversionError naming the file
// as the output (ui::FailureCauseText words it) when it cannot.
void WritePngFile(const std::string& path, const MapImage& image);

}  // namespace varnolt::map
