#pragma once

// The map as a function from a grid to pixels, and back from pixels to places and bound fields. The map is
// equirectangular: a picture of any width and height holds longitudes -180 to 180 from its left edge to
// its right and latitudes 90 to -90 from its top edge to its bottom.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colour_scale.h"
#include "map_grid.h"
#include "map_image.h"

namespace varnolt::map {

// The colours the map draws besides its scale: no data (fill cells and fields that are no code) as
// diagonal stripes of two greys, the background where the grid has no cells, the coastlines and the box.
inline constexpr Rgba kNoDataLight{236, 236, 236, 255};
inline constexpr Rgba kNoDataDark{176, 176, 176, 255};
inline constexpr Rgba kOutsideGrid{214, 214, 214, 255};
inline constexpr Rgba kCoastline{24, 24, 24, 255};
inline constexpr Rgba kBox{255, 0, 255, 255};
// Whether a colour is one of the no-data stripes.
constexpr bool IsNoData(const Rgba& colour) {
    return colour == kNoDataLight || colour == kNoDataDark;
}
// The stripe at pixel (x, y): four pixels of each grey, across the diagonal.
constexpr Rgba NoDataAt(int x, int y) {
    return ((x + y) >> 2) % 2 == 0 ? kNoDataLight : kNoDataDark;
}

// A place in degrees.
struct GeoPoint {
    double longitude = 0.0;
    double latitude = 0.0;
};
// A line through places, drawn straight from one to the next on the map.
using GeoLine = std::vector<GeoPoint>;

// Where places fall on a picture of width x height pixels. x and y are measured from the top left corner
// in pixels: the pixel in column c and row r spans x from c to c + 1 and y from r to r + 1, so a pointer over
// it stands at (c + 0.5, r + 0.5).
struct MapFrame {
    int width = 0;
    int height = 0;

    double LongitudeAt(double x) const { return -180.0 + x * 360.0 / width; }
    double LatitudeAt(double y) const { return 90.0 - y * 180.0 / height; }
    double XOf(double longitude) const { return (longitude + 180.0) * width / 360.0; }
    double YOf(double latitude) const { return (90.0 - latitude) * height / 180.0; }
    bool Holds(double x, double y) const { return x >= 0.0 && y >= 0.0 && x < width && y < height; }
};

// The four bound fields in whole degrees, as the main window's fields hold them.
struct BoundBox {
    int west = -180;
    int east = 180;
    int south = -90;
    int north = 90;

    friend bool operator==(const BoundBox&, const BoundBox&) = default;
};

// The box the bound fields draw: the fields' values (as the Convert command reads them, even outside the
// fields' limits) when they are in the order the command accepts (west below east, south below north);
// none otherwise.
std::optional<BoundBox> BoxOfFields(int west, int east, int south, int north);

// A rectangle of pixels, its edges included.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// The pixels the box's outline takes on a picture: the columns and rows its edges fall in, kept within
// the picture (a box of the whole globe runs round its border). The outline is kBoxLine pixels wide,
// inside this rectangle.
PixelRect BoxRect(const MapFrame& frame, const BoundBox& box);
inline constexpr int kBoxLine = 2;

// The grid drawn on a picture: each pixel has the colour of the cell its centre lies in (no data as
// stripes, the background outside the grid), the coastlines over the cells, and the box over all when
// there is one.
MapImage DrawMap(const MapGrid& grid, int width, int height, std::span<const GeoLine> coastlines,
                 const std::optional<BoundBox>& box);

// Lines drawn one pixel wide over a picture, in `colour`.
void DrawLines(MapImage& image, std::span<const GeoLine> lines, const Rgba& colour);
// The box's outline over a picture.
void DrawBox(MapImage& image, const BoundBox& box);

// The colour bar of a scale, from its first stop at the left to its last at the right, width x height.
MapImage DrawColourBar(const ColourScale& scale, int width, int height);
// The no-data stripes over width x height, for a colour bar's key.
MapImage DrawNoDataKey(int width, int height);
// A tick of the colour bar: where along its length (0 to 1) and the value written there.
struct BarTick {
    double fraction = 0.0;
    std::string text;
};
// A tick at every stop of the scale.
std::vector<BarTick> ColourBarTicks(const ColourScale& scale);

// A drag on the map shorter than this in both directions is a click, which sets no bounds.
inline constexpr double kMinDragPixels = 3.0;

// The bound fields that cover the rectangle dragged from (x0, y0) to (x1, y1) on a picture: the whole
// degrees around it (west and south rounded down, east and north up), within the fields' limits (-180 to
// 180, -90 to 90: ui/command/bound_field.h), and at least a degree apart, so that the Convert command
// accepts them. None for a click.
std::optional<BoundBox> BoundsOfDrag(const MapFrame& frame, double x0, double y0, double x1, double y1);

}  // namespace varnolt::map
