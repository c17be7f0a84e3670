// Time series: ordering the files of a series, their time spans, the window of a box, and the value of a
// site in a grid (nearest cell and bilinear, across the date line, in a pole band).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "grid_generator.h"
#include "series/site_series.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace varnolt {
namespace {

using examples::GridShape;

// The global ozone grid of 8 x 6 cells of 45 x 30 degrees, on 15 January 2005.
GridShape SmallShape() {
    return examples::SmallOzoneShape(15);
}

// The code of cell (i, j) of the test grids: 100 + 10 j + i, fill (0) at (2, 3).
int CodeAt(int i, int j) {
    return i == 2 && j == 3 ? 0 : 100 + 10 * j + i;
}

GridContents SmallGrid(const GridShape& shape = SmallShape()) {
    const std::string text =
        examples::MakeGridText(shape, [](int i, int j) { return std::to_string(CodeAt(i, j)); });
    return ReadGridContents(text, "small.ept");
}

SeriesFile File(const std::string& path, GridDate date, Product product = Product::TotalOzone,
                GridGeometry geometry = {}) {
    SeriesFile file;
    file.path = path;
    file.date = date;
    file.product.product = product;
    file.geometry = geometry;
    return file;
}

TEST(SeriesOrder, SortsByDateWhateverTheOrderGiven) {
    std::vector<SeriesFile> files = {File("c", {2005, 3, 1}), File("a", {2004, 12, 31}),
                                     File("b", {2005, 1, 1})};
    OrderSeries(files, SeriesGrids::Same);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "a");
    EXPECT_EQ(files[1].path, "b");
    EXPECT_EQ(files[2].path, "c");
}

struct RefusalCase {
    const char* name;
    std::vector<SeriesFile> files;
    SeriesGrids grids;
    std::vector<std::string> named;  // what the message must name
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SeriesRefusal, NamesTheFiles) {
    std::vector<SeriesFile> files = GetParam().files;
    try {
        OrderSeries(files, GetParam().grids);
        FAIL() << "not refused";
    } catch (const ConversionError& error) {
        for (const std::string& text : GetParam().named) {
            EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
        }
    }
}

GridGeometry OmiGeometry() {
    return {360, 180, -179.5, -89.5, 1.0, 1.0};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesRefusal,
    ::testing::Values(RefusalCase{"same_date",
                                  {File("x/ga050102.ept", {2005, 1, 2}), File("x/ga050101.ept", {2005, 1, 1}),
                                   File("y/other.ept", {2005, 1, 2})},
                                  SeriesGrids::Any,
                                  {"'x/ga050102.ept'", "'y/other.ept'", "2005-01-02"}},
                      RefusalCase{
                          "two_products",
                          {File("a.ept", {2005, 1, 1}), File("b.epr", {2005, 1, 2}, Product::Reflectivity)},
                          SeriesGrids::Any,
                          {"'a.ept'", "'b.epr'", "reflectivity"}},
                      RefusalCase{"two_grids_in_a_cube",
                                  {File("toms.ept", {2005, 1, 1}),
                                   File("omi.txt", {2005, 1, 2}, Product::TotalOzone, OmiGeometry())},
                                  SeriesGrids::Same,
                                  {"'toms.ept'", "'omi.txt'", "288 x 180", "360 x 180"}},
                      RefusalCase{"daily_and_monthly",
                                  {File("ga050101.ept", {2005, 1, 1}), File("gm0501.ept", {2005, 1, 0})},
                                  SeriesGrids::Any,
                                  {"'gm0501.ept'", "'ga050101.ept'", "monthly"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(SeriesOrder, SiteSeriesTakesFilesOfDifferentGrids) {
    std::vector<SeriesFile> files = {File("omi.txt", {2005, 1, 2}, Product::TotalOzone, OmiGeometry()),
                                     File("toms.ept", {2005, 1, 1})};
    OrderSeries(files, SeriesGrids::Any);
    EXPECT_EQ(files[0].path, "toms.ept");
}

TEST(SeriesTime, DayFromItsStartMonthAroundItsMiddle) {
    const TimeSpan day = TimeSpanOf({1970, 1, 2});
    EXPECT_EQ(day.value, 1.0);
    EXPECT_EQ(day.low, 1.0);
    EXPECT_EQ(day.high, 2.0);
    // February 2004 has 29 days: 12449 is 2004-02-01.
    const TimeSpan leap = TimeSpanOf({2004, 2, 0});
    EXPECT_EQ(leap.low, 12449.0);
    EXPECT_EQ(leap.value, 12449.0 + 14.5);
    EXPECT_EQ(leap.high, 12449.0 + 29.0);
    const TimeSpan december = TimeSpanOf({2004, 12, 0});
    EXPECT_EQ(december.high - december.low, 31.0);
    EXPECT_EQ(december.high, static_cast<double>(GridDate{2005, 1, 1}.DaysSinceEpoch()));
}

TEST(SeriesFileHead, DateProductAndGridFromTheFirstLines) {
    GridShape shape = SmallShape();
    const std::string text = examples::MakeGridText(shape, [](int, int) { return "300"; });
    const SeriesFile file = DescribeSeriesFile(text.substr(0, 400), "dir/any.txt", {});
    EXPECT_EQ(file.date, (GridDate{2005, 1, 15}));
    EXPECT_EQ(file.product.product, Product::TotalOzone);
    EXPECT_EQ(file.geometry.columns, 8);
    EXPECT_EQ(file.geometry.bands, 6);
    shape.dateLine = " EP/TOMS    OZONE ";
    EXPECT_THROW(DescribeSeriesFile(examples::MakeGridText(shape), "dir/any.txt", {}), ConversionError);
    EXPECT_EQ(DescribeSeriesFile(examples::MakeGridText(shape), "dir/ga930815.ept", {}).date,
              (GridDate{1993, 8, 15}));
}

TEST(SeriesWindow, CellsWhoseCentresLieInTheBox) {
    const GridGeometry toms;
    const GridWindow box = WindowInside(toms, -10.0, 10.0, -5.0, 5.5);
    // Centres -9.375 ... 9.375 (16 columns) and -4.5 ... 5.5 (11 bands, the edge included).
    EXPECT_EQ(box.firstColumn, 136);
    EXPECT_EQ(box.columnCount, 16);
    EXPECT_EQ(box.firstBand, 85);
    EXPECT_EQ(box.bandCount, 11);
    EXPECT_EQ(WindowInside(toms, 0.1, 0.2, -90, 90).CellCount(), 0u);
}

// A box as the tool gives it: longitudes compared round the globe.
ConversionBounds RoundBox(double west, double east, double south = -90.0, double north = 90.0) {
    ConversionBounds box{west, east, south, north};
    box.roundTheGlobe = true;
    return box;
}

TEST(SeriesWindow, BoxAcrossTheDateLineRunsOnPast180) {
    const GridGeometry toms;
    // 170.625 ... 179.375 (columns 280 to 287), then -179.375 ... -170.625 (columns 0 to 7).
    for (const ConversionBounds& box : {RoundBox(170, -170), RoundBox(170, 190)}) {
        const GridWindow window = WindowInside(toms, box);
        EXPECT_EQ(window.firstColumn, 280);
        EXPECT_EQ(window.columnCount, 16);
        EXPECT_EQ(window.firstLongitude, 170.625);
        EXPECT_EQ(window.bandCount, 180);
    }
    // Given from 0 to 360 degrees, west of the date line: -10 ... -5 is 350 ... 355.
    const GridWindow east = WindowInside(toms, RoundBox(350, 355));
    EXPECT_EQ(east.firstColumn, 136);
    EXPECT_EQ(east.columnCount, 4);
    // The same box compared as plain numbers (the window's rule) holds no cell.
    EXPECT_EQ(WindowInside(toms, ConversionBounds{170, -170, -90, 90}).CellCount(), 0u);

    // A grid that does not go round: the two ends of a box across its middle do not meet.
    const GridGeometry part{10, 10, 0.5, 0.5, 1.0, 1.0};
    EXPECT_THROW(WindowInside(part, RoundBox(8, 2)), ConversionError);
    EXPECT_EQ(WindowInside(part, RoundBox(8, -170)).firstColumn, 8);
}

TEST(SeriesWindow, From0To360StartsEastOfZeroAndStaysMonotonic) {
    const GridGeometry toms;
    const GridWindow whole = From0To360(toms, WholeGrid(toms));
    EXPECT_EQ(whole.firstColumn, 144);  // 0.625
    EXPECT_EQ(whole.columnCount, 288);
    EXPECT_EQ(whole.firstLongitude, 0.625);
    // A box west of 0 moves a turn east; one across 0 is turned to start east of 0 and stays below 360.
    EXPECT_EQ(From0To360(toms, WindowInside(toms, RoundBox(-20, -10))).firstLongitude, 340.625);
    const GridWindow across = From0To360(toms, WindowInside(toms, RoundBox(350, 10)));
    EXPECT_EQ(across.firstLongitude, 0.625);
    EXPECT_EQ(across.columnCount, 16);
    std::vector<double> longitudes;
    std::vector<int> columns;
    for (int i = 0; i < 16; ++i) {
        longitudes.push_back(i < 8 ? 0.625 + 1.25 * i : 350.625 + 1.25 * (i - 8));
        columns.push_back(i < 8 ? 144 + i : 136 + i - 8);
        EXPECT_EQ(WindowColumn(toms, across, i), columns.back()) << i;
    }
    EXPECT_EQ(WindowLongitudes(toms, across), longitudes);
}

// A grid declared from 0 to 360 degrees: a box is matched against its cells as places, by the tool and
// the window alike; across 0 its window starts east of 0 (0.5 to 9.5, then 350.5 to 359.5), so that its
// longitudes stay below 360 as the grid's own do.
TEST(SeriesWindow, BoxOnAGridFrom0To360TakesBothSidesOf0) {
    const GridGeometry east{360, 180, 0.5, -89.5, 1.0, 1.0};
    std::vector<double> longitudes;
    for (int i = 0; i < 20; ++i) {
        longitudes.push_back(i < 10 ? 0.5 + i : 340.5 + i);
    }
    for (const ConversionBounds& box :
         {RoundBox(-10, 10), RoundBox(350, 10), ConversionBounds{-10, 10, -90, 90}}) {
        const GridWindow window = WindowInside(east, box);
        EXPECT_EQ(window.firstColumn, 350) << box.West << " " << box.East;
        EXPECT_EQ(window.columnCount, 20);
        EXPECT_EQ(window.firstLongitude, 0.5);
        EXPECT_EQ(WindowColumn(east, window, 0), 0);
        EXPECT_EQ(WindowLongitudes(east, window), longitudes);
    }
    // The whole world by default: every column, from the first.
    EXPECT_EQ(WindowInside(east, RoundBox(-180, 180, 0, 90)).columnCount, 360);
    EXPECT_EQ(WindowInside(east, RoundBox(-180, 180, 0, 90)).firstColumn, 0);
}

// A grid declared from 359.5 W to 0.5 W goes round once from there: its window starts at its first
// column within -180 to 180 (or east of 0 from 0 to 360), and its longitudes run on a turn east.
TEST(SeriesWindow, GridDeclaredWestOfMinus180IsWrittenATurnEast) {
    const GridGeometry west{360, 180, -359.5, -89.5, 1.0, 1.0};
    std::vector<double> longitudes;
    for (int i = 0; i < 360; ++i) {
        longitudes.push_back(-179.5 + i);
    }
    const GridWindow whole = WholeGrid(west);
    EXPECT_EQ(whole.firstColumn, 180);
    EXPECT_EQ(WindowLongitudes(west, whole), longitudes);
    const GridWindow from0 = From0To360(west, whole);
    EXPECT_EQ(from0.firstColumn, 0);
    EXPECT_EQ(WindowLongitudes(west, from0).front(), 0.5);
    EXPECT_EQ(WindowLongitudes(west, from0).back(), 359.5);
    const GridWindow box = WindowInside(west, RoundBox(-10, 10));
    EXPECT_EQ(box.firstColumn, 350);
    EXPECT_EQ(WindowLongitudes(west, box).front(), -9.5);
    EXPECT_EQ(WindowLongitudes(west, box).back(), 9.5);
}

// The tool compares longitudes round the globe, the window as plain numbers; both match a cell past the
// date line (a grid from 0 to 360 degrees) as the place it is.
TEST(BoundsRule, LongitudesRoundTheGlobeInTheToolCellsPastTheDateLineInBoth) {
    struct Case {
        double west, east, longitude;
        bool plain, round;
    };
    for (const Case& c : std::vector<Case>{{-10, 10, 9.375, true, true},
                                           {-10, 10, 10.625, false, false},
                                           {170, -170, 179.375, false, true},
                                           {170, -170, -170.625, false, true},
                                           {170, -170, -169.375, false, false},
                                           {170, -170, 0.625, false, false},
                                           {170, 190, -170.625, false, true},
                                           {350, 10, -9.375, false, true},
                                           {350, 10, 9.375, false, true},
                                           {350, 10, 10.625, false, false},
                                           {-180, 360, 0.625, true, true},
                                           // A longitude past 180 (a grid from 0 to 360) is the place a
                                           // turn west in both: 355.5 is -4.5, 180.625 is -179.375.
                                           {-10, 10, 355.5, true, true},
                                           {-10, 10, 349.5, false, false},
                                           {-10, 10, 369.5, true, true},
                                           {-180, -170, 180.625, true, true},
                                           {-180, 180, 359.5, true, true},
                                           {170, -170, 185.5, false, true},
                                           {350, 355, -5.5, false, true},
                                           // Typed past its limit in the window: as it is.
                                           {-10, 500, -100.625, false, true}}) {
        ConversionBounds box{c.west, c.east, -90, 90};
        EXPECT_EQ(LongitudeInside(c.longitude, box), c.plain)
            << c.west << " " << c.east << " " << c.longitude;
        box.roundTheGlobe = true;
        EXPECT_EQ(LongitudeInside(c.longitude, box), c.round)
            << c.west << " " << c.east << " " << c.longitude;
    }
}

TEST(SeriesSlice, DecodedValuesWithFillAndNoCodeAsTheFillValue) {
    GridShape shape = SmallShape();
    const std::string text = examples::MakeGridText(shape, [](int i, int j) {
        return i == 5 && j == 1 ? std::string("***") : std::to_string(CodeAt(i, j));
    });
    const GridContents grid = ReadGridContents(text, "small.ept");
    std::vector<float> values;
    DecodedSlice(grid, {1, 5, 1, 3}, -999.0f, values);
    ASSERT_EQ(values.size(), 15u);
    EXPECT_EQ(values[0], 111.0f);           // (1, 1)
    EXPECT_EQ(values[4], -999.0f);          // (5, 1): no code
    EXPECT_EQ(values[2 * 5 + 1], -999.0f);  // (2, 3): fill
    EXPECT_EQ(values[2 * 5 + 4], 135.0f);   // (5, 3)
    // Across the date line: columns 6, 7, then 0, 1.
    DecodedSlice(grid, {6, 4, 0, 1, 112.5}, -999.0f, values);
    EXPECT_EQ(values, (std::vector<float>{106, 107, 100, 101}));
}

// Sites -------------------------------------------------------------------------------------------------

double Value(int i, int j) {
    return CodeAt(i, j);
}

struct SiteCase {
    const char* name;
    double latitude;
    double longitude;
    SiteInterpolation interpolation;
    double cellLatitude;
    double cellLongitude;
    int code;
    double expected;  // NAN: no value
};

void PrintTo(const SiteCase& c, std::ostream* os) {
    *os << c.name;
}

class SiteSampling : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SiteSampling, ValueAsReadFromTheGridByHand) {
    const SiteCase& c = GetParam();
    const GridContents grid = SmallGrid();
    const Site site{"s", c.latitude, c.longitude};
    ASSERT_EQ(SiteOutsideGrid(site, grid.geometry), "");
    const SiteSample sample = SampleSite(grid, site, c.interpolation);
    EXPECT_EQ(sample.cellLatitude, c.cellLatitude);
    EXPECT_EQ(sample.cellLongitude, c.cellLongitude);
    ASSERT_TRUE(sample.code.has_value());
    EXPECT_EQ(*sample.code, c.code);
    if (std::isnan(c.expected)) {
        EXPECT_FALSE(sample.value.has_value()) << *sample.value;
    } else {
        ASSERT_TRUE(sample.value.has_value());
        EXPECT_NEAR(*sample.value, c.expected, 1e-9);
    }
}

constexpr auto kNearest = SiteInterpolation::Nearest;
constexpr auto kBilinear = SiteInterpolation::Bilinear;

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteSampling,
    ::testing::Values(
        SiteCase{"nearest", 10.0, 30.0, kNearest, 15.0, 22.5, 134, Value(4, 3)},
        SiteCase{"nearest_fill", -10.0, -50.0, kNearest, -15.0, -67.5, 122, Value(2, 2)},
        SiteCase{"nearest_is_fill", 20.0, -60.0, kNearest, 15.0, -67.5, 0, NAN},
        // 179.9 lies 22.4 degrees east of the last centre (157.5), 22.6 west of the first (-157.5).
        SiteCase{"nearest_east_of_date_line", 45.0, 179.9, kNearest, 45.0, 157.5, 147, Value(7, 4)},
        SiteCase{"nearest_across_date_line", 45.0, -179.9, kNearest, 45.0, -157.5, 140, Value(0, 4)},
        // 180 lies halfway: the cell east of it (across the line).
        SiteCase{"nearest_at_180", 45.0, 180.0, kNearest, 45.0, -157.5, 140, Value(0, 4)},
        SiteCase{"nearest_at_minus_180", 45.0, -180.0, kNearest, 45.0, -157.5, 140, Value(0, 4)},
        SiteCase{"nearest_pole_band", 89.9, 0.0, kNearest, 75.0, 22.5, 154, Value(4, 5)},
        // Between centres (22.5, 15) and (67.5, 45): a quarter of the way east, a third north.
        SiteCase{"bilinear", 25.0, 33.75, kBilinear, 15.0, 22.5, 134,
                 (0.75 * Value(4, 3) + 0.25 * Value(5, 3)) * 2.0 / 3.0 +
                     (0.75 * Value(4, 4) + 0.25 * Value(5, 4)) / 3.0},
        // 179.9: between the last column (157.5) and the first (-157.5 = 202.5), 22.4/45 of the way.
        SiteCase{"bilinear_across_date_line", 45.0, 179.9, kBilinear, 45.0, 157.5, 147,
                 (1.0 - 22.4 / 45.0) * Value(7, 4) + 22.4 / 45.0 * Value(0, 4)},
        SiteCase{"bilinear_across_date_line_west", 45.0, -179.9, kBilinear, 45.0, -157.5, 140,
                 (1.0 - 22.6 / 45.0) * Value(7, 4) + 22.6 / 45.0 * Value(0, 4)},
        // North of the last band's centre only that band counts: along the longitude alone.
        SiteCase{"bilinear_pole_band", 89.9, 45.0, kBilinear, 75.0, 67.5, 155,
                 0.5 * Value(4, 5) + 0.5 * Value(5, 5)},
        SiteCase{"bilinear_south_pole_band", -89.9, -140.0, kBilinear, -75.0, -157.5, 100,
                 (1.0 - 17.5 / 45.0) * Value(0, 0) + 17.5 / 45.0 * Value(1, 0)},
        // One of the four cells is the fill at (2, 3).
        SiteCase{"bilinear_next_to_fill", 20.0, -80.0, kBilinear, 15.0, -67.5, 0, NAN},
        // Longitudes from 0 to 360: 200 is -160, whose cell is given from 0 to 360 too.
        SiteCase{"nearest_0_to_360", 45.0, 200.0, kNearest, 45.0, 202.5, 140, Value(0, 4)},
        SiteCase{"bilinear_0_to_360", 45.0, 359.9, kBilinear, 45.0, 337.5, 143,
                 (1.0 - 22.4 / 45.0) * Value(3, 4) + 22.4 / 45.0 * Value(4, 4)}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

TEST(SiteSampling, OutsideAGridOfFewerBands) {
    // The Nimbus-7 erythemal grid: 130 bands from 64.5 S to 64.5 N, edges at 65.
    GridGeometry n7{288, 130, -179.375, -64.5, 1.25, 1.0};
    EXPECT_EQ(SiteOutsideGrid({"a", 65.0, 0.0}, n7), "");
    EXPECT_EQ(SiteOutsideGrid({"a", -65.0, 0.0}, n7), "");
    const std::string refusal = SiteOutsideGrid({"Tromso", 70.0, 19.0}, n7);
    EXPECT_NE(refusal.find("'Tromso'"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("-65 to 65"), std::string::npos) << refusal;
    // A grid that does not go round the globe has longitude edges too.
    GridGeometry part{10, 10, 0.5, 0.5, 1.0, 1.0};
    EXPECT_EQ(SiteOutsideGrid({"a", 5.0, 10.0}, part), "");
    EXPECT_NE(SiteOutsideGrid({"a", 5.0, 10.5}, part).find("longitudes 0 to 10"), std::string::npos);
    // A grid west of the date line, a site given east of 180.
    GridGeometry pacific{10, 10, -179.5, 0.5, 1.0, 1.0};
    EXPECT_EQ(SiteOutsideGrid({"a", 5.0, 185.2}, pacific), "");
    const GridShape shape = [] {
        GridShape s = SmallShape();
        s.longitudes = 10;
        s.westCentre = -179.5;
        s.longitudeStep = 1.0;
        return s;
    }();
    const GridContents grid = SmallGrid(shape);
    const SiteSample sample = SampleSite(grid, {"a", 45.0, 185.2}, SiteInterpolation::Nearest);
    EXPECT_EQ(sample.column, 5);
    EXPECT_EQ(sample.cellLongitude, 185.5);
}

TEST(SiteParsing, LatitudeLongitudeAndName) {
    std::string problem;
    const auto named = ParseSite("52.1,-4.25,Aber, Wales", "site1", problem);
    ASSERT_TRUE(named.has_value()) << problem;
    EXPECT_EQ(named->latitude, 52.1);
    EXPECT_EQ(named->longitude, -4.25);
    EXPECT_EQ(named->name, "Aber, Wales");
    const auto unnamed = ParseSite("+10,20", "site2", problem);
    ASSERT_TRUE(unnamed.has_value()) << problem;
    EXPECT_EQ(unnamed->name, "site2");
    const auto east = ParseSite("10,359.5", "s", problem);
    ASSERT_TRUE(east.has_value()) << problem;
    EXPECT_EQ(east->longitude, 359.5);
    for (const char* wrong : {"10", "91,0", "0,360.5", "0,-180.5", "x,1", "1,2e", ",1", "1,"}) {
        problem.clear();
        EXPECT_FALSE(ParseSite(wrong, "s", problem).has_value()) << wrong;
        EXPECT_FALSE(problem.empty()) << wrong;
    }
}

TEST(SiteRows, CsvFieldsWithEmptyValueForFill) {
    SiteSample sample;
    sample.cellLatitude = 45.5;
    sample.cellLongitude = -179.375;
    sample.code = 0;
    EXPECT_EQ(SiteSeriesRow({"Station \"A\", north", 45.2, 179.9}, {2005, 1, 2}, sample),
              "\"Station \"\"A\"\", north\",2005-01-02,45.2,179.9,45.5,-179.375,,0\n");
    sample.value = 296.56;
    sample.code = 292;
    EXPECT_EQ(SiteSeriesRow({"s", 1, 2}, {2005, 1, 0}, sample), "s,2005-01,1,2,45.5,-179.375,296.56,292\n");
    sample.code.reset();
    sample.value.reset();
    EXPECT_EQ(SiteSeriesRow({"s", 1, 2}, {2005, 1, 0}, sample), "s,2005-01,1,2,45.5,-179.375,,\n");
    EXPECT_EQ(SiteSeriesHeader(), "site,date,lat,lon,cell_lat,cell_lon,value,code\n");
}

}  // namespace
}  // namespace varnolt
