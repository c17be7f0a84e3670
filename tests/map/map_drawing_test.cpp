// The map's drawing apart from the grid: the colour tables compiled from data/colours/ and the scale, the
// colour bar, the box of the bound fields at its pixels, lines, and the rule that turns a dragged
// rectangle into whole-degree bound fields.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "coastline.h"
#include "colour_scale.h"
#include "grid_generator.h"
#include "map_drawing.h"
#include "product/product.h"
#include "product/product_table.h"
#include "temp_dir.h"

namespace {

using namespace varnolt::map;

// ---- colours

TEST(ColourTables, EveryProductsTablesAreCompiledInWithRisingValues) {
    // Each name is looked up in the tables built into the program, so a product naming a table
    // that was not compiled in fails here. A product may leave a name empty, and such a name is
    // skipped.
    for (const varnolt::ProductDescription& product : varnolt::kProducts) {
        for (const std::string_view name : {product.colourTable, product.variantColourTable}) {
            if (name.empty()) {
                continue;
            }
            const ColourTable* table = ColourTableNamed(name);
            ASSERT_NE(table, nullptr) << name;
            ASSERT_GE(table->stops.size(), 2u) << name;
            // The comparison is strict, so two equal neighbours fail as well as falling ones: a
            // colour between two stops is worked out from the span between their values, and equal
            // values leave no span.
            for (std::size_t i = 1; i < table->stops.size(); ++i) {
                EXPECT_LT(table->stops[i - 1].value, table->stops[i].value) << name << " entry " << i;
            }
            // "nv" is transparent, for gdaldem's -alpha.
            EXPECT_EQ(table->noData.a, 0) << name;
        }
    }
    // An unknown name gives null and not some default table, so callers have to test the pointer.
    EXPECT_EQ(ColourTableNamed("none.txt"), nullptr);
    // As data/colours/ writes it: "-2 70 100 200" first, "5 120 20 0" last.
    const ColourTable* aerosol = ColourTableNamed("aerosol.txt");
    ASSERT_NE(aerosol, nullptr);
    EXPECT_EQ(aerosol->stops.front().value, -2.0);
    // The line in the data file has only a value and three colour parts; the alpha of 255 is what
    // the compiled table holds for such a line.
    EXPECT_EQ(aerosol->stops.front().colour, (Rgba{70, 100, 200, 255}));
    EXPECT_EQ(aerosol->stops.back().colour, (Rgba{120, 20, 0, 255}));
}

struct ScaleCase {
    double value;
    Rgba colour;
};

TEST(ColourScale, StopsBetweenAndBeyond) {
    // Three stops make two spans. 5.0 is halfway along the first, so each channel is the mean of
    // its ends: (0+200)/2, (0+100)/2, (0+50)/2 give 100, 50, 25. 15.0 does the same between the
    // second and third stops. Values beyond either end take the colour of the nearest stop and are
    // not extrapolated.
    const ColourScale scale(
        {{0.0, {0, 0, 0, 255}}, {10.0, {200, 100, 50, 255}}, {20.0, {200, 200, 250, 255}}});
    for (const ScaleCase& c : std::vector<ScaleCase>{{0.0, {0, 0, 0, 255}},
                                                     {10.0, {200, 100, 50, 255}},
                                                     {20.0, {200, 200, 250, 255}},
                                                     {5.0, {100, 50, 25, 255}},
                                                     {15.0, {200, 150, 150, 255}},
                                                     {-3.0, {0, 0, 0, 255}},
                                                     {1e9, {200, 200, 250, 255}}}) {
        EXPECT_EQ(scale.At(c.value), c.colour) << c.value;
    }
    // The bar gives each pair of stops the same length: a quarter of the way is halfway to the middle stop.
    EXPECT_EQ(scale.ValueAtBarFraction(0.25), 5.0);
    // Two spans share the bar, so 0.75 of it is 1.5 spans: halfway from the stop at 10 to the stop
    // at 20.
    EXPECT_EQ(scale.ValueAtBarFraction(0.75), 15.0);
}

TEST(ColourScale, ThatOfAProduct) {
    varnolt::ProductInfo ozone = *varnolt::ProductByKey("ozone");
    // The range 0 to 1 passed here must have no effect, because the product has its own table; a
    // scale made from the range would start at 0.
    EXPECT_EQ(ColourScale::ForProduct(ozone, 0, 1).Stops().front().value, 100.0);
    varnolt::ProductInfo irradiance = *varnolt::ProductByKey("erythemal", " Erythemal irradiance");
    // The flag is set from the text given as second argument. It selects the other table, the one
    // starting at 0.25, so the next check means nothing without it.
    ASSERT_TRUE(irradiance.irradiance);
    EXPECT_EQ(ColourScale::ForProduct(irradiance, 0, 1).Stops().front().value, 0.25);
    // No table: neutral, over the range given; a range of one value is a unit wide.
    const ColourScale unknown = ColourScale::ForProduct(*varnolt::ProductByKey("unknown"), 10, 50);
    EXPECT_EQ(unknown.Stops().front().value, 10.0);
    EXPECT_EQ(unknown.Stops().back().value, 50.0);
    // With both ends at 7 the upper end moves to 7 + 1 = 8, which keeps the stops rising.
    const ColourScale single = ColourScale::Neutral(7, 7);
    EXPECT_EQ(single.Stops().back().value, 8.0);
    // The neutral colours are none of the no-data stripes.
    for (const ColourStop& stop : unknown.Stops()) {
        // A neutral colour equal to a stripe colour would make a cell holding a value look like
        // one without.
        EXPECT_FALSE(IsNoData(stop.colour));
    }
}

TEST(ColourBar, RunsFromTheFirstStopToTheLastWithATickAtEach) {
    const ColourTable* ozone = ColourTableNamed("ozone.txt");
    ASSERT_NE(ozone, nullptr);
    const ColourScale scale({ozone->stops.begin(), ozone->stops.end()});
    const MapImage bar = DrawColourBar(scale, 900, 12);
    ASSERT_EQ(bar.width, 900);
    ASSERT_EQ(bar.height, 12);
    // Nine stops, eight parts of 112.5 pixels: the pixel over each stop has its colour.
    for (std::size_t i = 0; i < ozone->stops.size(); ++i) {
        // The last stop falls at 8 * 112.5 = 900, one past the last column, so it is read at 899.
        // The others are cut to a whole column, such as 112 for the second stop.
        const int x = std::min(899, static_cast<int>(i * 112.5));
        const Rgba shown = bar.ColourAt(x, 6);
        const Rgba expected = ozone->stops[i].colour;
        // The allowance of 12 is the sum over the three channels. It is needed because a column
        // rarely sits exactly on its stop, so its colour is already slightly mixed with the next
        // one.
        EXPECT_LE(
            std::abs(shown.r - expected.r) + std::abs(shown.g - expected.g) + std::abs(shown.b - expected.b),
            12)
            << "stop " << i;
        EXPECT_EQ(bar.ColourAt(x, 0), bar.ColourAt(x, 11));
    }
    const std::vector<BarTick> ticks = ColourBarTicks(scale);
    // Stops the test before the list is indexed below. Tick 4 is the middle one of nine, so its
    // fraction is 4 / 8 = 0.5.
    ASSERT_EQ(ticks.size(), 9u);
    EXPECT_EQ(ticks.front().text, "100");
    EXPECT_EQ(ticks.front().fraction, 0.0);
    EXPECT_EQ(ticks[4].text, "300");
    EXPECT_EQ(ticks[4].fraction, 0.5);
    EXPECT_EQ(ticks.back().text, "500");
    EXPECT_EQ(ticks.back().fraction, 1.0);
    const ColourTable* irradiance = ColourTableNamed("erythemal_irradiance.txt");
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(ColourBarTicks(ColourScale({irradiance->stops.begin(), irradiance->stops.end()}))[0].text,
              "0.25");
    const MapImage key = DrawNoDataKey(16, 8);
    EXPECT_TRUE(IsNoData(key.ColourAt(0, 0)));
    EXPECT_NE(key.ColourAt(0, 0), key.ColourAt(4, 0)) << "stripes";
}

// ---- the box of the bound fields

struct BoxCase {
    // Also used as the suffix of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    int width, height;
    BoundBox box;
    // Left, top, right and bottom, with right and bottom being the last pixels inside. A right
    // smaller than the left stands for an empty rectangle.
    PixelRect rect;
};

// GoogleTest finds this through the namespace of the type, so it must stay beside it; otherwise a
// failure prints the raw bytes of the case.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxAtItsPixels : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxAtItsPixels, RectangleAndOutline) {
    const BoxCase& c = GetParam();
    const MapFrame frame{c.width, c.height};
    EXPECT_EQ(BoxRect(frame, c.box), c.rect);
    // Drawn over a plain picture: the outline, kBoxLine pixels wide inside the rectangle, and nothing else.
    MapImage image(c.width, c.height, PixelOf(kOutsideGrid));
    DrawBox(image, c.box);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // For the empty rectangle 0, 0, -1, -1 this is false at each pixel, so that case
            // demands an untouched picture.
            const bool inside =
                x >= c.rect.left && x <= c.rect.right && y >= c.rect.top && y <= c.rect.bottom;
            // A pixel belongs to the outline when it is nearer than kBoxLine to any of the four
            // sides. A rectangle too small to have a middle is therefore outline throughout, as in
            // the case of a single pixel.
            const bool outline = inside && (x - c.rect.left < kBoxLine || c.rect.right - x < kBoxLine ||
                                            y - c.rect.top < kBoxLine || c.rect.bottom - y < kBoxLine);
            // An assertion that ends the test at the first wrong pixel; the largest picture has
            // over a million of them to report otherwise.
            ASSERT_EQ(image.ColourAt(x, y), outline ? kBox : kOutsideGrid) << x << ", " << y;
        }
    }
}

// In the case between pixels, 100 columns span 360 degrees: 100 W is at 22.2 and 45 E at 62.5,
// giving columns 22 to 62. 30 N is at row 16.7, giving 16, while the equator lies exactly on the
// edge at 25, so the last row is 24. A box that starts at 180 has no column left to fill.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxAtItsPixels,
    ::testing::Values(
        // Four pixels a degree: 10 W to 10 E is columns 680 to 759, 20 N to 20 S rows 280 to 439.
        BoxCase{"quarter_degree_pixels", 1440, 720, {-10, 10, -20, 20}, {680, 280, 759, 439}},
        BoxCase{"whole_globe_runs_round_the_border", 360, 180, {-180, 180, -90, 90}, {0, 0, 359, 179}},
        BoxCase{"one_degree_at_a_corner", 360, 180, {179, 180, -90, -89}, {359, 179, 359, 179}},
        BoxCase{"between_pixels_takes_the_pixels_it_touches", 100, 50, {-100, 45, 0, 30}, {22, 16, 62, 24}},
        BoxCase{
            "fields_past_their_limits_are_cut_at_the_edge", 360, 180, {-200, 200, -95, 95}, {0, 0, 359, 179}},
        BoxCase{"off_the_map_draws_nothing", 360, 180, {180, 200, 0, 10}, {0, 0, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxOfFields, OnlyInTheOrderTheConvertCommandAccepts) {
    EXPECT_EQ(BoxOfFields(-10, 10, -20, 20), (BoundBox{-10, 10, -20, 20}));
    // Equal west and east are refused just like reversed ones, since such a box has no width.
    EXPECT_EQ(BoxOfFields(10, 10, -20, 20), std::nullopt);
    EXPECT_EQ(BoxOfFields(-10, 10, 20, -20), std::nullopt);
    // Only the order counts here: 200 is kept as it is, and the cut at the map's edge comes later,
    // in BoxRect.
    EXPECT_EQ(BoxOfFields(-180, 200, -90, 90), (BoundBox{-180, 200, -90, 90}));
}

TEST(DrawLines, OnePixelWideFromPlaceToPlace) {
    MapImage image(360, 180, PixelOf(kOutsideGrid));
    // One pixel is one degree here. The first line fills row 89 from column 0 to 359, the second
    // fills column 190 from top to bottom, and the last has a single point, which must still leave
    // one pixel.
    const std::vector<GeoLine> lines = {
        {{-180.0, 0.5}, {179.5, 0.5}}, {{10.5, 89.9}, {10.5, -90.0}}, {{-45.2, 30.1}}};
    DrawLines(image, lines, kCoastline);
    int drawn = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 360; ++x) {
            drawn += image.ColourAt(x, y) == kCoastline;
        }
    }
    // The row and the column cross at one pixel, counted once, hence the -1; the +1 is the single
    // point.
    EXPECT_EQ(drawn, 360 + 180 - 1 + 1);
    EXPECT_EQ(image.ColourAt(0, 89), kCoastline);
    EXPECT_EQ(image.ColourAt(359, 89), kCoastline);
    EXPECT_EQ(image.ColourAt(190, 0), kCoastline);
    // Latitude -90 maps to y = 180, one past the last row, and has to be drawn in row 179.
    EXPECT_EQ(image.ColourAt(190, 179), kCoastline);
    EXPECT_EQ(image.ColourAt(134, 59), kCoastline);
}

// Natural Earth's coastlines as compiled in: every continent's, on the globe, none across the date line
// (where Natural Earth cut the land polygons), and drawn over the cells.
TEST(Coastlines, CompiledInAndDrawnOverTheCells) {
    const std::span<const GeoLine> lines = Coastlines();
    ASSERT_GE(lines.size(), 100u);
    std::size_t points = 0;
    for (const GeoLine& line : lines) {
        // The later loop reads the first point of each line, so none may be empty.
        ASSERT_GE(line.size(), 2u);
        points += line.size();
        for (std::size_t i = 0; i < line.size(); ++i) {
            ASSERT_GE(line[i].longitude, -180.0);
            ASSERT_LE(line[i].longitude, 180.0);
            ASSERT_GE(line[i].latitude, -90.0);
            ASSERT_LE(line[i].latitude, 90.0);
            if (i > 0) {
                // Neighbours at 179 and -179 are close on the globe but differ by 358 here, and
                // would be joined by a stroke over the whole picture.
                ASSERT_LT(std::abs(line[i].longitude - line[i - 1].longitude), 20.0)
                    << "a jump across the map";
                ASSERT_FALSE(std::abs(line[i].longitude) == 180.0 &&
                             line[i].longitude == line[i - 1].longitude)
                    << "an edge along the date line";
            }
        }
    }
    EXPECT_GT(points, 4000u);
    varnolt::testing::TempDir dir;
    const MapLoad load = LoadMapGrid(dir.Write("day.epr", varnolt::examples::MakeGridText()));
    ASSERT_TRUE(load.grid) << load.reason;
    const MapImage plain = DrawMap(*load.grid, 720, 360, {}, std::nullopt);
    const MapImage drawn = DrawMap(*load.grid, 720, 360, lines, std::nullopt);
    const MapFrame frame{720, 360};
    for (const GeoLine& line : lines) {
        // Longitude 180 gives x = 720, one past the last column, so it is brought back to 719;
        // latitude -90 needs the same for the rows.
        const int x = std::min(719, static_cast<int>(frame.XOf(line[0].longitude)));
        const int y = std::min(359, static_cast<int>(frame.YOf(line[0].latitude)));
        ASSERT_EQ(drawn.ColourAt(x, y), kCoastline);
    }
    // The open Pacific and the middle of Africa and of Antarctica: cells, no coast.
    for (const GeoPoint& place : {GeoPoint{-140.0, -30.0}, GeoPoint{20.0, 5.0}, GeoPoint{60.0, -80.0}}) {
        const int x = static_cast<int>(frame.XOf(place.longitude));
        const int y = static_cast<int>(frame.YOf(place.latitude));
        // Compared with the map drawn without lines, as the colour of a cell depends on the
        // generated data.
        EXPECT_EQ(drawn.At(x, y), plain.At(x, y)) << place.longitude << ", " << place.latitude;
    }
}

// ---- a dragged rectangle to the bound fields

struct DragCase {
    const char* name;
    // The two corners come in the order of the drag, so the second may lie left of or above the
    // first, and both may lie off the picture.
    double x0, y0, x1, y1;  // on a picture of 720 x 360: two pixels a degree
    std::optional<BoundBox> fields;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class DragToFields : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragToFields, WholeDegreesThatCoverIt) {
    const DragCase& c = GetParam();
    EXPECT_EQ(BoundsOfDrag(MapFrame{720, 360}, c.x0, c.y0, c.x1, c.y1), c.fields);
    // The fields so set draw a box that covers the rectangle dragged.
    if (c.fields) {
        // Passing the result back through BoxOfFields shows that a drag yields fields in an
        // accepted order, even when it was flat or thin.
        const std::optional<BoundBox> box =
            BoxOfFields(c.fields->west, c.fields->east, c.fields->south, c.fields->north);
        ASSERT_TRUE(box);
        const PixelRect rect = BoxRect(MapFrame{720, 360}, *box);
        EXPECT_LE(rect.left, std::clamp(std::min(c.x0, c.x1), 0.0, 719.0));
        // The right column is the last one inside, so its outer edge is one further. East 21 lies
        // at x = 402, the last column is 401, and 402 covers the drag's end at 401.5.
        EXPECT_GE(rect.right + 1, std::clamp(std::max(c.x0, c.x1), 0.0, 720.0));
        EXPECT_LE(rect.top, std::clamp(std::min(c.y0, c.y1), 0.0, 359.0));
        EXPECT_GE(rect.bottom + 1, std::clamp(std::max(c.y0, c.y1), 0.0, 360.0));
    }
}

// Two pixels are a degree, so x = 339.5 is 339.5 / 2 - 180 = -10.25, rounded out to -11. A drag
// without extent grows a degree east or north, but inwards at a limit: x = 720 gives 179 to 180.
// Moves of 2 and 2.5 pixels count as a click, while 3 pixels along one axis are enough for a drag.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragToFields,
    ::testing::Values(
        // 10.25 W to 20.75 E, 30.25 N to 5.5 S: rounded outwards.
        DragCase{"rounded_outwards", 339.5, 119.5, 401.5, 191.0, BoundBox{-11, 21, -6, 31}},
        DragCase{"any_direction", 401.5, 191.0, 339.5, 119.5, BoundBox{-11, 21, -6, 31}},
        DragCase{"whole_degrees_stay", 340.0, 120.0, 400.0, 190.0, BoundBox{-10, 20, -5, 30}},
        DragCase{"past_the_picture_stops_at_the_limits", -50.0, -20.0, 800.0, 400.0,
                 BoundBox{-180, 180, -90, 90}},
        DragCase{"flat_on_a_whole_degree_is_a_degree_high", 100.0, 180.0, 140.0, 180.0,
                 BoundBox{-130, -110, 0, 1}},
        DragCase{"thin_at_the_east_limit_is_a_degree_wide", 720.0, 100.0, 720.0, 150.0,
                 BoundBox{179, 180, 15, 40}},
        DragCase{"thin_at_the_north_limit", 10.0, 0.0, 30.0, 0.0, BoundBox{-175, -165, 89, 90}},
        DragCase{"a_click_sets_nothing", 200.0, 100.0, 202.0, 102.5, std::nullopt},
        DragCase{"three_pixels_is_a_drag", 200.0, 100.0, 203.0, 100.0, BoundBox{-80, -78, 40, 41}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
