// The map of a grid as a function from a file to pixels and texts: every grid the converter reads, each
// product on its colour table (data/colours/, compiled in), cells at known places in the colour of their
// value, fill cells and fields that are no code as no data, the read-out of a cell, the captions, and the
// reason for a file that gives no map in the words of the Convert command's failure.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "colour_scale.h"
#include "conversion_pass.h"
#include "failure_text.h"
#include "grid_generator.h"
#include "map_drawing.h"
#include "map_grid.h"
#include "product/product_table.h"
#include "temp_dir.h"

namespace {

using varnolt::examples::GridShape;
using varnolt::examples::ShapeOf;
using namespace varnolt::map;

GridShape Named(GridShape shape, const std::string& firstLine) {
    shape.dateLine = firstLine;
    return shape;
}

// A grid of one product whose cells hold codes that differ from their neighbours, so that a cell drawn in a
// neighbour's place shows; `fill` and "***" at two known cells.
struct GridCase {
    const char* name;
    GridShape shape;
    std::string fileName;
    std::string table;  // the colour table it is drawn on; empty for the neutral scale
    int lowCode;        // the codes run from lowCode up through `codes` values
    int codes;
    std::string fill;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

// The code of cell (i, j): spread over the range so that neighbours differ.
int CodeOf(const GridCase& c, int i, int j) {
    return c.lowCode + (i * 7 + j * 13) % c.codes;
}

std::string FieldOf(const GridCase& c, int i, int j) {
    if (i == 1 && j == 2) {
        return c.fill;
    }
    if (i == 2 && j == 1) {
        return "***";
    }
    return std::to_string(CodeOf(c, i, j));
}

const char* const kDay = " Day: 15 Aug 15, 1993 EP/TOMS    ";

std::vector<GridCase> GridCases() {
    const GridShape toms;
    return {
        {"ozone_toms_288x180", Named(toms, std::string(kDay) + "OZONE  "), "ga930815.ept", "ozone.txt", 100,
         401, "0"},
        {"reflectivity_omi_360x180",
         Named(ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0), std::string(kDay) + "REFLECTIVITY"), "day.epr",
         "reflectivity.txt", 0, 101, "999"},
        {"aerosol_omi_1440x720",
         Named(ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25), std::string(kDay) + "AEROSOL"), "day.epa",
         "aerosol.txt", -20, 71, "999"},
        {"erythemal_nimbus_288x130",
         Named(ShapeOf(288, -179.375, 1.25, 130, -64.5, 1.0), std::string(kDay) + "Erythemal"), "n7.epe",
         "erythemal.txt", 120, 380, "999"},
        {"irradiance_288x120",
         Named(ShapeOf(288, -179.375, 1.25, 120, -59.5, 1.0), std::string(kDay) + "Erythemal irradiance"),
         "trop.epe", "erythemal_irradiance.txt", 120, 380, "999"},
        {"unknown_from_0_to_360", Named(ShapeOf(360, 0.5, 1.0, 180, -89.5, 1.0), " no product named here"),
         "grid.dat", "", 3, 600, "999"},
    };
}

class MapOfAGrid : public ::testing::TestWithParam<GridCase> {
  protected:
    void SetUp() override {
        const GridCase& c = GetParam();
        const std::string text =
            varnolt::examples::MakeGridText(c.shape, [&](int i, int j) { return FieldOf(c, i, j); });
        path_ = dir_.Write(c.fileName, text);
        const MapLoad load = LoadMapGrid(path_);
        ASSERT_TRUE(load.grid) << load.reason;
        ASSERT_EQ(load.reason, "");
        grid_ = load.grid;
    }

    // The quantity of a code as the product decodes it.
    double ValueOf(int code) const { return grid_->Contents().Decoder().Decode(std::to_string(code)).value; }

    varnolt::testing::TempDir dir_;
    std::string path_;
    std::shared_ptr<const MapGrid> grid_;
};

TEST_P(MapOfAGrid, CellsHaveTheColourOfTheirValueAndFillIsNoData) {
    const GridCase& c = GetParam();
    const varnolt::GridGeometry& g = grid_->Geometry();
    ASSERT_EQ(g.columns, c.shape.longitudes);
    ASSERT_EQ(g.bands, c.shape.latitudes);
    // The scale: the product's table, or a neutral one over the codes the file holds.
    ColourScale expectedScale = ColourScale::Neutral(c.lowCode, c.lowCode + c.codes - 1);
    if (!c.table.empty()) {
        const ColourTable* table = ColourTableNamed(c.table);
        ASSERT_NE(table, nullptr) << c.table;
        expectedScale = ColourScale({table->stops.begin(), table->stops.end()});
    }
    // Two pixels a cell at least, so that the pixel under a cell's centre lies inside the cell.
    const int width = static_cast<int>(std::lround(2 * 360.0 / c.shape.longitudeStep));
    const int height = static_cast<int>(std::lround(2 * 180.0 / c.shape.latitudeStep));
    const MapImage image = DrawMap(*grid_, width, height, {}, std::nullopt);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    const MapFrame frame{width, height};
    const auto pixelOf = [&](int i, int j) {
        double longitude = c.shape.westCentre + i * c.shape.longitudeStep;
        longitude = longitude > 180.0 ? longitude - 360.0 : longitude;
        const double latitude = c.shape.southCentre + j * c.shape.latitudeStep;
        return image.ColourAt(static_cast<int>(frame.XOf(longitude)), static_cast<int>(frame.YOf(latitude)));
    };
    const int lastColumn = c.shape.longitudes - 1;
    const int lastBand = c.shape.latitudes - 1;
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0},
                                                               {lastColumn, 0},
                                                               {0, lastBand},
                                                               {lastColumn, lastBand},
                                                               {lastColumn / 2, lastBand / 2},
                                                               {lastColumn / 3 + 1, lastBand / 4 + 3},
                                                               {3, lastBand - 5}}) {
        EXPECT_EQ(pixelOf(i, j), expectedScale.At(ValueOf(CodeOf(c, i, j)))) << "cell " << i << ", " << j;
    }
    EXPECT_TRUE(IsNoData(pixelOf(1, 2))) << "the fill cell";
    EXPECT_TRUE(IsNoData(pixelOf(2, 1))) << "the *** cell";
    // Beyond a grid that stops short of the poles: the background.
    const double north = c.shape.southCentre + (lastBand + 0.5) * c.shape.latitudeStep;
    if (north < 89.0) {
        EXPECT_EQ(image.ColourAt(width / 2, static_cast<int>(frame.YOf((north + 90.0) / 2.0))), kOutsideGrid);
    }
}

TEST_P(MapOfAGrid, AnySizeOfPicture) {
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1, 1}, {97, 31}, {1000, 3}, {0, 10}, {-5, 4}}) {
        const MapImage image = DrawMap(*grid_, width, height, {}, BoundBox{-10, 10, -20, 20});
        EXPECT_EQ(image.width, std::max(width, 0));
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(std::max(width, 0)) * image.height);
        for (const std::uint32_t pixel : image.pixels) {
            ASSERT_EQ(pixel >> 24, 0xFFu) << "every pixel drawn is opaque";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, MapOfAGrid, ::testing::ValuesIn(GridCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the read-out and the captions

struct ReadoutCase {
    const char* name;
    std::string firstLine;
    std::string fileName;
    std::string field;  // at the cell of 12.5 W ... (column 134), 45.5 N (band 135)
    std::string expected;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) {
    *os << c.name;
}

class CellReadout : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(CellReadout, IsTheFieldAndTheQuantityAsTheToolDecodesIt) {
    const ReadoutCase& c = GetParam();
    varnolt::testing::TempDir dir;
    GridShape shape;
    shape.dateLine = c.firstLine;
    const std::string path = dir.Write(c.fileName, varnolt::examples::MakeGridText(shape, [&](int i, int j) {
                                           return i == 134 && j == 135 ? c.field : std::string("50");
                                       }));
    const MapLoad load = LoadMapGrid(path);
    ASSERT_TRUE(load.grid) << load.reason;
    // Anywhere in the cell, which spans 12.5 to 11.25 W and 45 to 46 N.
    for (const auto& [longitude, latitude] :
         std::vector<std::pair<double, double>>{{-11.875, 45.5}, {-12.49, 45.01}, {-11.26, 45.99}}) {
        EXPECT_EQ(load.grid->Readout(longitude, latitude), c.expected) << longitude << ", " << latitude;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellReadout,
    ::testing::Values(ReadoutCase{"reflectivity", " Day: 1 Jan  1, 1997 EP/TOMS REFLECTIVITY", "a.epr", " 22",
                                  "Lon -11.875  Lat 45.500  Field \" 22\"  Value 22 %"},
                      ReadoutCase{"ozone", " Day: 1 Jan  1, 1997 EP/TOMS OZONE", "a.ept", "312",
                                  "Lon -11.875  Lat 45.500  Field \"312\"  Value 312 DU"},
                      ReadoutCase{"aerosol_has_no_units", " Day: 1 Jan  1, 1997 EP/TOMS AEROSOL", "a.epa",
                                  " -5", "Lon -11.875  Lat 45.500  Field \" -5\"  Value -0.5"},
                      ReadoutCase{"erythemal_power_of_ten", " Day: 1 Jan  1, 1997 EP/TOMS Erythemal", "a.epe",
                                  "342", "Lon -11.875  Lat 45.500  Field \"342\"  Value 4200 J/m\xC2\xB2"},
                      ReadoutCase{"irradiance", " Day: 1 Jan  1, 1997 EP/TOMS Erythemal irradiance", "a.epe",
                                  "215", "Lon -11.875  Lat 45.500  Field \"215\"  Value 150 mW/m\xC2\xB2/nm"},
                      ReadoutCase{"fill", " Day: 1 Jan  1, 1997 EP/TOMS REFLECTIVITY", "a.epr", "999",
                                  "Lon -11.875  Lat 45.500  Field \"999\"  Value none (fill)"},
                      ReadoutCase{"ozone_fill_is_zero", " Day: 1 Jan  1, 1997 EP/TOMS OZONE", "a.ept", "  0",
                                  "Lon -11.875  Lat 45.500  Field \"  0\"  Value none (fill)"},
                      ReadoutCase{"overflow_is_no_code", " Day: 1 Jan  1, 1997 EP/TOMS REFLECTIVITY", "a.epr",
                                  "***", "Lon -11.875  Lat 45.500  Field \"***\"  Value none (no code)"},
                      ReadoutCase{"unknown_product_gives_the_code", " nothing named", "a.dat", "-12",
                                  "Lon -11.875  Lat 45.500  Field \"-12\"  Value -12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapGridTexts, ReadoutOutsideTheGridAndOfAGridFrom0To360) {
    varnolt::testing::TempDir dir;
    GridShape nimbus = ShapeOf(288, -179.375, 1.25, 130, -64.5, 1.0);
    const MapLoad nimbusMap = LoadMapGrid(dir.Write("n7.epe", varnolt::examples::MakeGridText(nimbus)));
    ASSERT_TRUE(nimbusMap.grid) << nimbusMap.reason;
    EXPECT_EQ(nimbusMap.grid->Readout(19.0, 70.25), "Lon 19.000  Lat 70.250  outside the grid");
    // A grid from 0 to 360 degrees: the place at -169.5 is its cell at 190.5, written so as a table writes
    // it.
    const MapLoad turned = LoadMapGrid(
        dir.Write("t.epr", varnolt::examples::MakeGridText(ShapeOf(360, 0.5, 1.0, 180, -89.5, 1.0))));
    ASSERT_TRUE(turned.grid) << turned.reason;
    EXPECT_EQ(turned.grid->Readout(-169.6, 0.2).substr(0, 26), "Lon 190.500  Lat 0.500  Fi");
}

TEST(MapGridTexts, TitleAndScaleCaptionNameTheFileProductUnitsAndDate) {
    varnolt::testing::TempDir dir;
    const std::string sample = dir.Write("sample_day001.epr", varnolt::examples::MakeGridText());
    const MapLoad load = LoadMapGrid(sample);
    ASSERT_TRUE(load.grid) << load.reason;
    EXPECT_EQ(load.grid->Title(), "sample_day001.epr, 288 x 180 grid");
    EXPECT_EQ(load.grid->ScaleCaption(), "Reflectivity in %, 1997-01-01");

    GridShape monthly = varnolt::examples::SmallOzoneShape(0);
    const MapLoad ozone = LoadMapGrid(dir.Write("gm0501.ept", varnolt::examples::MakeGridText(monthly)));
    ASSERT_TRUE(ozone.grid) << ozone.reason;
    EXPECT_EQ(ozone.grid->ScaleCaption(), "Total ozone in DU, 2005-01");

    GridShape unnamed;
    unnamed.dateLine = " a grid of nothing named";
    const MapLoad unknown = LoadMapGrid(dir.Write("x.dat", varnolt::examples::MakeGridText(unnamed)));
    ASSERT_TRUE(unknown.grid) << unknown.reason;
    EXPECT_EQ(unknown.grid->ScaleCaption(), "Unknown product, codes as they stand, no date");
    // The neutral scale runs over the codes the file holds, fill left out (the generated field: 10 to 73).
    EXPECT_EQ(unknown.grid->Scale().Stops().front().value, 10.0);
    EXPECT_EQ(unknown.grid->Scale().Stops().back().value, 73.0);
}

// ---- files the conversion refuses and damaged files: the map as the Convert command reads them

struct RefusedFile {
    enum Kind { Missing, Folder, File } kind;
    std::string name;
    std::string bytes;  // of a file
};

void PrintTo(const RefusedFile& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RefusedFile> RefusedFiles() {
    std::vector<RefusedFile> files = {{RefusedFile::Missing, "missing", ""},
                                      {RefusedFile::Folder, "a_folder", ""},
                                      {RefusedFile::File, "empty", ""},
                                      {RefusedFile::File, "text", "hello\r\nworld\r\n"}};
    for (const varnolt::examples::DamagedGrid& damaged : varnolt::examples::DamagedGrids()) {
        files.push_back({RefusedFile::File, damaged.name, damaged.damage(varnolt::examples::MakeGridText())});
    }
    return files;
}

class MapOfAFile : public ::testing::TestWithParam<RefusedFile> {};

// A file the conversion refuses gives no map but the cause the Convert command's message gives; one it
// converts (a damage the TOMS rules read past) gives its map.
TEST_P(MapOfAFile, AsTheConvertCommandReadsIt) {
    const RefusedFile& c = GetParam();
    varnolt::testing::TempDir dir;
    const std::string path = (dir / (c.name + ".epr")).string();
    if (c.kind == RefusedFile::Folder) {
        std::filesystem::create_directory(path);
    } else if (c.kind == RefusedFile::File) {
        dir.Write(c.name + ".epr", c.bytes);
    }
    std::optional<std::string> failure;
    try {
        varnolt::ConversionProgress quiet;
        varnolt::RunConversionPass(path, (dir / "out.txt").string(), varnolt::ConversionBounds::WholeWorld(),
                                   {}, {}, quiet);
    } catch (const std::exception& error) {
        failure = varnolt::ui::FailureCauseText(error, path, (dir / "out.txt").string(), false);
    }
    const MapLoad load = LoadMapGrid(path);
    if (failure) {
        EXPECT_FALSE(load.grid);
        EXPECT_EQ(load.reason, *failure);
    } else {
        EXPECT_TRUE(load.grid);
        EXPECT_EQ(load.reason, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MapOfAFile, ::testing::ValuesIn(RefusedFiles()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
