/*
 * Turns a grid into pixels and pointer drags back into whole-degree bounds. DrawMap paints the
 * cells first, then the coastlines and last the box, so each layer covers those before it. Cells,
 * lines, boxes and drags all go through MapFrame's conversions, so a drag matches the picture only
 * when its frame has the size the picture was drawn at. Nothing is kept between calls, and the
 * colour bar, its ticks and the no-data key are built apart from the map.
 */
#include "map_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bound_field.h"
#include "window_rules.h"

namespace varnolt::map {

namespace {

// A pixel's column or row of a coordinate along an axis of `size` pixels, kept within the picture.
int PixelIndex(double at, int size) {
    // Size must be at least 1, which the callers ensure by turning away empty pictures. The clamp
    // comes before the cast, so a far-off coordinate cannot overflow the int. Longitude 180 on a
    // picture 360 wide gives 360 and is held at column 359.
    return static_cast<int>(std::clamp(std::floor(at), 0.0, static_cast<double>(size - 1)));
}

void Plot(MapImage& image, int x, int y, std::uint32_t pixel) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
        image.At(x, y) = pixel;
    }
}

// A straight line of pixels from one to the other, both included (Bresenham's).
void DrawSegment(MapImage& image, int x0, int y0, int x1, int y1, std::uint32_t pixel) {
    // With dy kept negative, one error term serves both axes and every slope. From (0, 0) to (3,
    // 1), dx is 3, dy is -1 and error starts at 2, which gives the pixels (0, 0), (1, 0), (2, 1)
    // and (3, 1).
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(image, x0, y0, pixel);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        // Taken once, before either step changes the error, so both tests judge the same value;
        // when both pass, the line moves diagonally.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// The limits of the bound fields: those of the longitude pair and of the latitude pair, which are the
// values "Reset" puts in them (the whole globe).
ui::FieldLimits LongitudeLimits() {
    return {ui::ResetBoundValue(ui::BoundField::West), ui::ResetBoundValue(ui::BoundField::East)};
}
ui::FieldLimits LatitudeLimits() {
    return {ui::ResetBoundValue(ui::BoundField::South), ui::ResetBoundValue(ui::BoundField::North)};
}

// Whole degrees from `low` down and from `high` up within `limits`, at least a degree apart.
std::pair<int, int> WholeDegreesAround(double low, double high, const ui::FieldLimits& limits) {
    // The clamp is done on the double because converting a value beyond int's range is undefined.
    const auto within = [&](double value) {
        return std::clamp(value, static_cast<double>(limits.minimum), static_cast<double>(limits.maximum));
    };
    int from = limits.Clamp(static_cast<int>(std::floor(within(low))));
    int to = limits.Clamp(static_cast<int>(std::ceil(within(high))));
    // Both ends can land on one degree, as when a drag lies wholly past the right edge: both
    // become 180, the upper end cannot rise, and the lower drops to 179. Elsewhere the upper end
    // moves, so 12 and 12 become 12 and 13.
    if (from == to) {
        if (to < limits.maximum) {
            ++to;
        } else {
            --from;
        }
    }
    return {from, to};
}

}  // namespace

std::optional<BoundBox> BoxOfFields(int west, int east, int south, int north) {
    // The strict comparisons turn away a box without width or height as well as a reversed one:
    // west 170 with east -170 gives none, not a box across the 180 meridian.
    if (west < east && south < north) {
        return BoundBox{west, east, south, north};
    }
    return std::nullopt;
}

PixelRect BoxRect(const MapFrame& frame, const BoundBox& box) {
    // A box wholly off the globe gets the default rectangle, whose right and bottom of -1 make
    // DrawBox's loops run zero times. Without this test PixelIndex would press it onto the border.
    if (frame.width <= 0 || frame.height <= 0 || box.west >= 180 || box.east <= -180 || box.south >= 90 ||
        box.north <= -90) {
        return {};
    }
    // Ceil minus 1 gives an edge that falls exactly between two pixels to the one inside the box.
    // On a picture 360 wide, west 10 and east 20 fall at 190 and 200, so the box takes columns 190
    // to 199.
    return {PixelIndex(frame.XOf(box.west), frame.width), PixelIndex(frame.YOf(box.north), frame.height),
            PixelIndex(std::ceil(frame.XOf(box.east)) - 1.0, frame.width),
            PixelIndex(std::ceil(frame.YOf(box.south)) - 1.0, frame.height)};
}

MapImage DrawMap(const MapGrid& grid, int width, int height, std::span<const GeoLine> coastlines,
                 const std::optional<BoundBox>& box) {
    MapImage image(width, height);
    if (image.Empty()) {
        return image;
    }
    const MapFrame frame{image.width, image.height};
    const GridGeometry& geometry = grid.Geometry();
    // The cell of each pixel column and row, by the place at its centre.
    std::vector<int> columnOf(static_cast<std::size_t>(image.width), -1);
    for (int x = 0; x < image.width; ++x) {
        // Columns and rows are looked up separately, each with the first cell's own coordinate on
        // the other axis, so CellAt runs once per column and once per row instead of once per
        // pixel.
        if (const auto cell = CellAt(geometry, frame.LongitudeAt(x + 0.5), geometry.Latitude(0))) {
            columnOf[static_cast<std::size_t>(x)] = cell->column;
        }
    }
    const std::uint32_t outside = PixelOf(kOutsideGrid);
    // The sums 0 and 4 pick the two greys of NoDataAt in the order its formula does, so indexing
    // by ((x + y) >> 2) % 2 gives the same pattern: x + y = 5 gives 1, the dark grey.
    const std::uint32_t stripes[2] = {PixelOf(NoDataAt(0, 0)), PixelOf(NoDataAt(4, 0))};
    const std::vector<std::uint16_t>& cells = grid.Contents().cells;
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* row = &image.At(0, y);
        const auto cell = CellAt(geometry, geometry.Longitude(0), frame.LatitudeAt(y + 0.5));
        if (!cell) {
            std::fill(row, row + image.width, outside);
            continue;
        }
        const std::uint16_t* band =
            cells.data() + static_cast<std::size_t>(cell->band) * static_cast<std::size_t>(geometry.columns);
        for (int x = 0; x < image.width; ++x) {
            const int column = columnOf[static_cast<std::size_t>(x)];
            if (column < 0) {
                row[x] = outside;
                continue;
            }
            const std::uint32_t pixel = grid.PixelOfEntry(band[column]);
            row[x] = pixel != 0 ? pixel : stripes[((x + y) >> 2) % 2];
        }
    }
    DrawLines(image, coastlines, kCoastline);
    if (box) {
        DrawBox(image, *box);
    }
    return image;
}

void DrawLines(MapImage& image, std::span<const GeoLine> lines, const Rgba& colour) {
    if (image.Empty()) {
        return;
    }
    const MapFrame frame{image.width, image.height};
    const std::uint32_t pixel = PixelOf(colour);
    for (const GeoLine& line : lines) {
        // Starting at 1 passes over an empty line and leaves a single point to the test below.
        // Nothing wraps round the globe: a step from longitude 179 to -179 is drawn back across
        // the picture.
        for (std::size_t i = 1; i < line.size(); ++i) {
            DrawSegment(image, PixelIndex(frame.XOf(line[i - 1].longitude), image.width),
                        PixelIndex(frame.YOf(line[i - 1].latitude), image.height),
                        PixelIndex(frame.XOf(line[i].longitude), image.width),
                        PixelIndex(frame.YOf(line[i].latitude), image.height), pixel);
        }
        if (line.size() == 1) {
            Plot(image, PixelIndex(frame.XOf(line[0].longitude), image.width),
                 PixelIndex(frame.YOf(line[0].latitude), image.height), pixel);
        }
    }
}

void DrawBox(MapImage& image, const BoundBox& box) {
    const PixelRect rect = BoxRect(MapFrame{image.width, image.height}, box);
    const std::uint32_t pixel = PixelOf(kBox);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        for (int x = rect.left; x <= rect.right; ++x) {
            // The outline grows inwards from the rectangle's edges, so with kBoxLine at 2 a box
            // four pixels wide or less is filled.
            if (x - rect.left < kBoxLine || rect.right - x < kBoxLine || y - rect.top < kBoxLine ||
                rect.bottom - y < kBoxLine) {
                image.At(x, y) = pixel;
            }
        }
    }
}

MapImage DrawColourBar(const ColourScale& scale, int width, int height) {
    MapImage image(width, height);
    for (int x = 0; x < image.width; ++x) {
        // The scale is sampled at pixel centres: a bar 4 pixels wide asks for 0.125, 0.375, 0.625
        // and 0.875.
        const std::uint32_t pixel = PixelOf(scale.AtBarFraction((x + 0.5) / image.width));
        for (int y = 0; y < image.height; ++y) {
            image.At(x, y) = pixel;
        }
    }
    return image;
}

MapImage DrawNoDataKey(int width, int height) {
    MapImage image(width, height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.At(x, y) = PixelOf(NoDataAt(x, y));
        }
    }
    return image;
}

std::vector<BarTick> ColourBarTicks(const ColourScale& scale) {
    std::vector<BarTick> ticks;
    const std::vector<ColourStop>& stops = scale.Stops();
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // Ticks are spaced by the stop's position in the list, not by its value: stops of 0, 10
        // and 100 stand at 0, 0.5 and 1. A single stop goes to 0, which avoids dividing zero by
        // zero.
        const double fraction =
            stops.size() > 1 ? static_cast<double>(i) / static_cast<double>(stops.size() - 1) : 0.0;
        ticks.push_back({fraction, ScaleNumberText(stops[i].value)});
    }
    return ticks;
}

std::optional<BoundBox> BoundsOfDrag(const MapFrame& frame, double x0, double y0, double x1, double y1) {
    // Both directions must be short to make a click, so a drag 40 pixels wide and 1 high still
    // sets bounds.
    if (frame.width <= 0 || frame.height <= 0 ||
        (std::abs(x1 - x0) < kMinDragPixels && std::abs(y1 - y0) < kMinDragPixels)) {
        return std::nullopt;
    }
    // Sorting the ends lets a drag run in any direction; y grows downwards, so the smaller y is
    // the north. On a 720 x 360 picture, (401, 101) to (380, 130) covers longitudes 10 to 20.5 and
    // latitudes 25 to 39.5, giving west 10, east 21, south 25 and north 40.
    const double west = frame.LongitudeAt(std::min(x0, x1));
    const double east = frame.LongitudeAt(std::max(x0, x1));
    const double north = frame.LatitudeAt(std::min(y0, y1));
    const double south = frame.LatitudeAt(std::max(y0, y1));
    const auto [boxWest, boxEast] = WholeDegreesAround(west, east, LongitudeLimits());
    const auto [boxSouth, boxNorth] = WholeDegreesAround(south, north, LatitudeLimits());
    return BoundBox{boxWest, boxEast, boxSouth, boxNorth};
}

}  // namespace varnolt::map
