// The map's PNG files, read back by a reader of its own kind: Python's zlib inflates them (checking the
// stream and its Adler-32) and read_png.py checks every chunk's CRC and undoes the filters, so that a
// fault of the deflate, the filters or the chunks shows as a file no PNG reader takes or as other pixels.
// The Win32 window's test reads the files its "Save image..." writes through Windows' own decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "coastline.h"
#include "failure_text.h"
#include "file_bytes.h"
#include "grid_generator.h"
#include "map_drawing.h"
#include "map_grid.h"
#include "png_file.h"
#include "temp_dir.h"

namespace {

using namespace varnolt::map;

MapImage Noise(int width, int height, unsigned seed) {
    MapImage image(width, height);
    std::mt19937 random(seed);
    for (std::uint32_t& pixel : image.pixels) {
        pixel = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image;
}

MapImage Filled(int width, int height, std::uint32_t pixel) {
    return MapImage(width, height, pixel);
}

// The map of a 1440 x 720 grid with its coastlines and a box, as a window shows it.
MapImage DrawnMap(int width, int height) {
    varnolt::testing::TempDir dir;
    varnolt::examples::GridShape shape = varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25);
    shape.dateLine = " Day: 15 Aug 15, 1993 EP/TOMS    AEROSOL";
    const std::string path =
        dir.Write("day.epa", varnolt::examples::MakeGridText(shape, [](int i, int j) {
                      return i % 50 == 7 ? std::string("999") : std::to_string((i / 9 + j / 5) % 60 - 15);
                  }));
    const MapLoad load = LoadMapGrid(path);
    EXPECT_TRUE(load.grid) << load.reason;
    return load.grid ? DrawMap(*load.grid, width, height, Coastlines(), BoundBox{-20, 40, -10, 30})
                     : MapImage();
}

class PngRoundTrip : public ::testing::Test {
  protected:
    // The pixels a reader finds in the file written for `image`; fails the test when it refuses the file.
    std::optional<MapImage> ReadBack(const MapImage& image) {
#ifndef VARNOLT_PYTHON3
        static_cast<void>(image);
        return std::nullopt;
#else
        const std::string png = (dir_ / "picture.png").string();
        const std::string ppm = (dir_ / "picture.ppm").string();
        WritePngFile(png, image);
        const std::string command =
            std::string(VARNOLT_PYTHON3) + " \"" + VARNOLT_READ_PNG + "\" \"" + png + "\" \"" + ppm + "\"";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "the reader refused the file";
            return std::nullopt;
        }
        const std::optional<std::string> bytes = varnolt::testing::ReadFileBytes(ppm);
        const std::string header =
            "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
        if (!bytes || bytes->compare(0, header.size(), header) != 0 ||
            bytes->size() != header.size() + image.pixels.size() * 3) {
            ADD_FAILURE() << "the reader found another size of picture";
            return std::nullopt;
        }
        MapImage read(image.width, image.height);
        for (std::size_t i = 0; i < read.pixels.size(); ++i) {
            const auto byte = [&](std::size_t k) {
                return static_cast<std::uint8_t>((*bytes)[header.size() + i * 3 + k]);
            };
            read.pixels[i] = PixelOf(Rgba{byte(0), byte(1), byte(2), 255});
        }
        return read;
#endif
    }

    varnolt::testing::TempDir dir_;
};

struct PictureCase {
    const char* name;
    MapImage (*make)();
    double mostOfRaw;  // the file's size at most, as a share of the raw RGB bytes
};

class PngPictures : public PngRoundTrip, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PngPictures, ReadBackPixelForPixel) {
#ifndef VARNOLT_PYTHON3
    GTEST_SKIP() << "no Python here; the Win32 window's test reads the files with Windows' decoder";
#else
    const PictureCase& c = GetParam();
    const MapImage image = c.make();
    const std::optional<MapImage> read = ReadBack(image);
    ASSERT_TRUE(read.has_value());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        differing += read->pixels[i] != image.pixels[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    const std::size_t raw = image.pixels.size() * 3;
    EXPECT_LE(static_cast<double>(PngBytes(image).size()), c.mostOfRaw * static_cast<double>(raw) + 100.0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngPictures,
    ::testing::Values(
        // One pixel; one colour over long rows (matches of the longest length, a row apart).
        PictureCase{"OnePixel", [] { return Filled(1, 1, 0xFF123456u); }, 1.0},
        PictureCase{"OneColour", [] { return Filled(700, 200, 0xFF80C0E0u); }, 0.01},
        // Nothing repeats: literals of every byte, and the matches chance finds at any distance.
        PictureCase{"Noise", [] { return Noise(401, 113, 7); }, 1.15},
        // A map as the windows save it: cells, no-data stripes, coastlines and the box.
        PictureCase{"Map", [] { return DrawnMap(600, 300); }, 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngFile, ReplacesAFileWholeAndFailsWithTheOutputsWords) {
    varnolt::testing::TempDir dir;
    const std::string target = dir.Write("map.png", "an older picture");
    const MapImage image = Filled(3, 2, 0xFF00FF00u);
    WritePngFile(target, image);
    EXPECT_EQ(varnolt::testing::ReadFileBytes(target), PngBytes(image));
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"map.png"})) << "a temporary file was left";
    // A folder that does not exist: the window's words for an output there.
    const std::string nowhere = (dir / "no folder" / "map.png").string();
    try {
        WritePngFile(nowhere, image);
        ADD_FAILURE() << "written into a folder that does not exist";
    } catch (const varnolt::ConversionError& error) {
        EXPECT_EQ(varnolt::ui::FailureCauseText(error, "", nowhere, false),
                  "The folder " + (dir / "no folder").string() + " does not exist.");
    }
    EXPECT_THROW(PngBytes(MapImage()), std::invalid_argument);
}

}  // namespace
