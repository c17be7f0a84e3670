// The TOMSGrid driver through GDAL's own API, as programs and bindings meet it: GDALDataset::Open with
// every driver registered, RasterIO, the geotransform, the spatial reference and the metadata.
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion_pass.h"
#include "gdal_test_support.h"
#include "grid_generator.h"
#include "product/product_table.h"

namespace {

using varnolt::examples::GridShape;
using varnolt::examples::JoinLines;
using varnolt::examples::MakeGridText;
using varnolt::examples::ShapeOf;
using varnolt::examples::SplitLines;
using varnolt::gdal_test::Opened;
using varnolt::gdal_test::OpenRaster;
using varnolt::gdal_test::ReadBand;
using varnolt::testing::TempDir;

// ---------------------------------------------------------------------------------------------------------
// Every grid of the family: size, geotransform, CRS, and every pixel against the point table the
// conversion pass writes for the same file (north-up order, the same cell at the same place).

struct FamilyCase {
    const char* name;
    GridShape shape;
    // GDAL's six terms: west edge, cell width, 0, north edge, 0 and a negative cell height. They
    // follow from the centres: -179.375 less half of 1.25 gives -180, and 130 bands from -64.5 end
    // at the centre 64.5, so their north edge is 65.
    std::array<double, 6> transform;
};

// googletest finds this by argument type and shows the name in a failure; without it the message
// would hold the raw bytes of the struct.
void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << c.name;
}

// The order matters beyond this suite: RefusalTest and VirtualFileTest take the 360 x 180 grid as
// kFamily[1], and RefusalTest cuts the 288 x 130 grid of kFamily[3] short.
const FamilyCase kFamily[] = {
    {"toms_288x180", ShapeOf(288, -179.375, 1.25, 180, -89.5, 1.0), {-180, 1.25, 0, 90, 0, -1}},
    {"omi_360x180", ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0), {-180, 1, 0, 90, 0, -1}},
    {"omi_1440x720", ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25), {-180, 0.25, 0, 90, 0, -0.25}},
    {"erythemal_288x130", ShapeOf(288, -179.375, 1.25, 130, -64.5, 1.0), {-180, 1.25, 0, 65, 0, -1}},
    {"tropospheric_288x120", ShapeOf(288, -179.375, 1.25, 120, -59.5, 1.0), {-180, 1.25, 0, 60, 0, -1}},
};

// Codes that differ from cell to cell and corner to corner, with a fill and an overflow among them.
std::string FamilyField(int i, int j) {
    if (i == 3 && j == 2) {
        return "999";
    }
    if (i == 5 && j == 2) {
        return "***";
    }
    // The result stays within 10 to 909: it fits three characters and can never be 999, so the
    // cell above is the only fill. On the 288 x 180 grid the corners get 10 (south-west), 219
    // (south-east), 159 (north-west) and 368 (north-east), so a flipped or mirrored raster fails.
    return std::to_string((i * 7 + j * 31) % 900 + 10);
}

// The point table of a file as the conversion pass writes it.
std::string TableOf(const std::string& bytes) {
    varnolt::MemorySink sink;
    varnolt::ConversionProgress quiet;
    varnolt::RunConversionPass(bytes, sink, varnolt::ConversionBounds::WholeWorld(), {}, {}, quiet);
    return std::move(sink.bytes);
}

class GridFamilyTest : public ::testing::TestWithParam<FamilyCase> {};

// Two checks back each other up: a few pixels against FamilyField itself, then every pixel against
// the conversion table. An error common to the driver and the conversion pass would pass the
// second but could still fail the first.
TEST_P(GridFamilyTest, OpensNorthUpWithTheDeclaredGeotransformAndTheTablesValues) {
    const FamilyCase& c = GetParam();
    TempDir folder;
    const std::string bytes = MakeGridText(c.shape, FamilyField);
    const std::string path = folder.Write(std::string(c.name) + ".epr", bytes);

    const Opened opened = OpenRaster(path);
    ASSERT_TRUE(opened.dataset) << opened.error;
    GDALDataset& ds = *opened.dataset;
    EXPECT_STREQ(ds.GetDriver()->GetDescription(), "TOMSGrid");
    ASSERT_EQ(ds.GetRasterXSize(), c.shape.longitudes);
    ASSERT_EQ(ds.GetRasterYSize(), c.shape.latitudes);
    ASSERT_EQ(ds.GetRasterCount(), 1);

    std::array<double, 6> transform{};
    ASSERT_EQ(ds.GetGeoTransform(transform.data()), CE_None);
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(transform[k], c.transform[k]) << "term " << k;
    }
    const OGRSpatialReference* srs = ds.GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4326");
    // EPSG:4326 puts latitude first; the mapping {2, 1} says that the raster's x goes to the
    // second axis, longitude. With {1, 2} programs would swap the two.
    EXPECT_EQ(srs->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1})) << "longitude first";

    const std::vector<float> pixels = ReadBand<float>(ds, GDT_Float32);
    const int width = ds.GetRasterXSize();
    const int height = ds.GetRasterYSize();
    // The corners and the middle by the generator's own field: row 0 is the northernmost band.
    const auto pixel = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    EXPECT_EQ(pixel(0, 0), std::stof(FamilyField(0, height - 1))) << "north-west";
    EXPECT_EQ(pixel(width - 1, 0), std::stof(FamilyField(width - 1, height - 1))) << "north-east";
    EXPECT_EQ(pixel(0, height - 1), std::stof(FamilyField(0, 0))) << "south-west";
    EXPECT_EQ(pixel(width - 1, height - 1), std::stof(FamilyField(width - 1, 0))) << "south-east";
    EXPECT_EQ(pixel(width / 2, height / 2), std::stof(FamilyField(width / 2, height - 1 - height / 2)))
        << "middle";

    // Every row of the table against the pixel whose cell holds the row's position.
    const std::string table = TableOf(bytes);
    std::size_t rows = 0;
    int nodata = 0;
    // Starts after the heading line. Each row has to end in a line feed: the one of the last row
    // moves at to table.size(), which ends the loop.
    for (std::size_t at = table.find('\n') + 1; at < table.size(); at = table.find('\n', at) + 1) {
        // ID, Lon, Lat and Value of the row, split at its tabs.
        const std::string_view row(table.data() + at, table.find('\r', at) - at);
        const std::size_t lonAt = row.find('\t') + 1;
        const std::size_t latAt = row.find('\t', lonAt) + 1;
        const std::size_t valueAt = row.find('\t', latAt) + 1;
        double lon = 0;
        double lat = 0;
        std::from_chars(row.data() + lonAt, row.data() + latAt - 1, lon);
        std::from_chars(row.data() + latAt, row.data() + valueAt - 1, lat);
        const std::string value(row.substr(valueAt));
        // A centre falls in the middle of its cell, so rounding cannot push it into a neighbour:
        // longitude -179.375 gives 0.625 / 1.25 = 0.5 and column 0.
        const auto x = static_cast<int>(std::floor((lon - c.transform[0]) / c.transform[1]));
        // Dividing by the negative height turns north to south into rising rows: latitude 88.5
        // gives -1.5 / -1 = 1.5 and row 1.
        const auto y = static_cast<int>(std::floor((lat - c.transform[3]) / c.transform[5]));
        ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << lon << ", " << lat;
        // The table keeps the two codes apart as text, while the band gives 999 for both. The text
        // is compared first because std::stof throws on ***.0.
        if (value == "999.0" || value == "***.0") {
            EXPECT_EQ(pixel(x, y), 999.0f) << lon << ", " << lat;
            ++nodata;
        } else {
            // ASSERT rather than EXPECT: a shifted raster could otherwise report up to a million
            // cells of the 1440 x 720 grid.
            ASSERT_EQ(pixel(x, y), std::stof(value)) << lon << ", " << lat;
        }
        ++rows;
    }
    // Fill cells have rows too, so the count equals width times height; a table without rows would
    // otherwise pass the loop unnoticed.
    EXPECT_EQ(rows, pixels.size());
    EXPECT_EQ(nodata, 2);
}

INSTANTIATE_TEST_SUITE_P(Family, GridFamilyTest, ::testing::ValuesIn(kFamily),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Products: the decoded band, the raw band and NoData of each.

struct ProductCase {
    const char* name;
    const char* fileName;
    const char* firstLine;
    const char* code;  // a measured cell
    float decoded;     // its quantity
    const char* fill;  // the product's fill as the file writes it
    // Expected of the decoded and the raw band alike: the aerosol fill stays 999 and is not scaled
    // to 99.9.
    double noData;
    const char* units;
};

void PrintTo(const ProductCase& c, std::ostream* os) {
    *os << c.name;
}

// RawBandTest takes the aerosol entry as kProducts[1], so the order counts. The code of that entry
// is in tenths: -15 stands for -1.5. Ozone has 0 as its fill where the others have 999.
const ProductCase kProducts[] = {
    {"ozone", "ga930815.ept",
     " Day: 227 Aug 15, 1993 EP/TOMS    TOTAL OZONE    GEN:93.230 Asc LECT: 11:03 AM", "305", 305.0f, "  0",
     0.0, "DU"},
    {"aerosol", "ga930815.epa",
     " Day: 227 Aug 15, 1993 EP/TOMS    AEROSOL INDEX  GEN:93.230 Asc LECT: 11:03 AM", "-15", -1.5f, "999",
     999.0, ""},
    {"reflectivity", "ga930815.epr", " Day: 227 Aug 15, 1993 EP/TOMS    REFLECTIVITY   GEN:93.230", " 45",
     45.0f, "999", 999.0, "percent"},
    {"erythemal", "ga930815.epe", " Day: 227 Aug 15, 1993 EP/TOMS    ERYTHEMAL UV EXPOSURE", "312", 1200.0f,
     "999", 999.0, "J m-2"},
};

class ProductTest : public ::testing::TestWithParam<ProductCase> {
  protected:
    // Writes one grid in which a single measured code fills all cells but two: the top row holds
    // the fill at column 1 and an overflow at column 2. Both tests read these three kinds of cell
    // back as row[0], row[1] and row[2].
    void SetUp() override {
        const ProductCase& c = GetParam();
        GridShape shape;
        shape.dateLine = c.firstLine;
        path_ = folder_.Write(c.fileName, MakeGridText(shape, [&](int i, int j) -> std::string {
                                  if (j == 179 && i == 1) {  // second cell of the top row
                                      return c.fill;
                                  }
                                  if (j == 179 && i == 2) {
                                      return "***";
                                  }
                                  return c.code;
                              }));
    }
    TempDir folder_;
    std::string path_;
};

TEST_P(ProductTest, DecodedBandIsFloat32WithTheFillAsNoData) {
    const ProductCase& c = GetParam();
    const Opened opened = OpenRaster(path_);
    ASSERT_TRUE(opened.dataset) << opened.error;
    GDALRasterBand* band = opened.dataset->GetRasterBand(1);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
    // GetNoDataValue returns a number even for a band without NoData; only the flag tells whether
    // one is set.
    int hasNoData = FALSE;
    EXPECT_EQ(band->GetNoDataValue(&hasNoData), c.noData);
    EXPECT_TRUE(hasNoData);
    EXPECT_STREQ(band->GetUnitType(), c.units);
    // Holds the whole band, not one row: the first 288 values are the top row and back() is the
    // south-east corner.
    const std::vector<float> row = ReadBand<float>(*opened.dataset, GDT_Float32);
    // Compared with a tolerance, as a scaled code such as -15 x 0.1 may be rounded. The NoData
    // cells below must match exactly, because programs find them by comparing with the NoData
    // value.
    EXPECT_FLOAT_EQ(row[0], c.decoded);
    EXPECT_EQ(row[1], static_cast<float>(c.noData)) << "fill";
    EXPECT_EQ(row[2], static_cast<float>(c.noData)) << "no code";
    EXPECT_FLOAT_EQ(row.back(), c.decoded);
}

TEST_P(ProductTest, RawBandIsInt16CodesWithTheFillCodeAsNoData) {
    const ProductCase& c = GetParam();
    const Opened opened = OpenRaster(path_, {"RAW=YES"});
    ASSERT_TRUE(opened.dataset) << opened.error;
    GDALRasterBand* band = opened.dataset->GetRasterBand(1);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Int16);
    int hasNoData = FALSE;
    EXPECT_EQ(band->GetNoDataValue(&hasNoData), c.noData);
    EXPECT_TRUE(hasNoData);
    const std::vector<std::int16_t> row = ReadBand<std::int16_t>(*opened.dataset, GDT_Int16);
    EXPECT_EQ(row[0], std::stoi(c.code));
    EXPECT_EQ(row[1], c.noData) << "fill";
    EXPECT_EQ(row[2], c.noData) << "no code";
}

INSTANTIATE_TEST_SUITE_P(Products, ProductTest, ::testing::ValuesIn(kProducts),
                         [](const auto& info) { return std::string(info.param.name); });

// The aerosol codes are tenths: the raw band carries the scale that unscales them.
TEST(RawBandTest, AerosolCodesCarryTheirScale) {
    TempDir folder;
    GridShape shape;
    shape.dateLine = kProducts[1].firstLine;
    const Opened opened = OpenRaster(
        folder.Write("ga930815.epa", MakeGridText(shape, [](int, int) { return "-15"; })), {"RAW=YES"});
    ASSERT_TRUE(opened.dataset) << opened.error;
    int hasScale = FALSE;
    // A reader gets the index as -15 x 0.1 = -1.5. GetScale returns 1 for a band without a scale,
    // so the flag is checked as well.
    EXPECT_DOUBLE_EQ(opened.dataset->GetRasterBand(1)->GetScale(&hasScale), 0.1);
    EXPECT_TRUE(hasScale);
}

// Each product's colour tables (its quantity's and its variant's) are among the installed ones and each
// installed one is a product's; the driver lists every product's extension.
TEST(ProductTableTest, ColourTablesAndExtensionsAreTheProducts) {
    std::set<std::string> installed;
    for (const auto& entry : std::filesystem::directory_iterator(VARNOLT_COLOURS)) {
        installed.insert(entry.path().filename().string());
    }
    std::set<std::string> named;
    // The qualified name is the program's own product table; a plain kProducts here would be the
    // array of test cases above.
    for (const varnolt::ProductDescription& product : varnolt::kProducts) {
        for (const std::string_view table : {product.colourTable, product.variantColourTable}) {
            if (!table.empty()) {
                named.insert(std::string(table));
            }
        }
    }
    EXPECT_EQ(named, installed);

    OpenRaster(VARNOLT_SAMPLE);  // registers the drivers
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("TOMSGrid");
    ASSERT_NE(driver, nullptr);
    // Compared as one string, so a new extension needs its place in this order, too.
    EXPECT_STREQ(driver->GetMetadataItem(GDAL_DMD_EXTENSIONS), "ept n7t m3t epa n7a epr n7r epe erx txt");
}

// ---------------------------------------------------------------------------------------------------------
// Metadata.

std::string Item(GDALMajorObject& object, const char* key) {
    const char* value = object.GetMetadataItem(key);
    return value != nullptr ? value : "(none)";
}

TEST(MetadataTest, SampleCarriesProductUnitsDateAndHeaderLines) {
    const Opened opened = OpenRaster(VARNOLT_SAMPLE);
    ASSERT_TRUE(opened.dataset) << opened.error;
    GDALDataset& ds = *opened.dataset;
    EXPECT_EQ(Item(ds, "PRODUCT"), "reflectivity");
    EXPECT_EQ(Item(ds, "UNITS"), "percent");
    EXPECT_EQ(Item(ds, "DATE"), "1997-01-01");
    EXPECT_EQ(Item(ds, "DATE_KIND"), "daily");
    // Header lines are numbered from 1 and keep their leading blank and inner spacing, so the
    // literal must match to the character.
    EXPECT_EQ(Item(ds, "HEADER_LINE_1"),
              " Day: 1 Jan  1, 1997 EP/TOMS    REFLECTIVITY   GEN:97.009 Asc LECT: 11:03 AM");
    EXPECT_EQ(Item(ds, "HEADER_LINE_2"),
              " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)");
    EXPECT_EQ(Item(ds, "HEADER_LINE_3"),
              " Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree steps)");
    GDALRasterBand& band = *ds.GetRasterBand(1);
    EXPECT_STREQ(band.GetDescription(), "effective surface reflectivity");
    EXPECT_EQ(Item(band, "PRODUCT"), "reflectivity");
    EXPECT_EQ(Item(band, "UNITS"), "percent");
}

TEST(MetadataTest, MonthlyFileAndDateFromTheName) {
    TempDir folder;
    GridShape shape;
    shape.dateLine = " Month: January 1982    NIMBUS-7/TOMS  TOTAL OZONE";
    const Opened monthly = OpenRaster(folder.Write("gm8201.n7t", MakeGridText(shape)));
    ASSERT_TRUE(monthly.dataset) << monthly.error;
    EXPECT_EQ(Item(*monthly.dataset, "DATE"), "1982-01");
    EXPECT_EQ(Item(*monthly.dataset, "DATE_KIND"), "monthly");
    EXPECT_EQ(Item(*monthly.dataset, "PRODUCT"), "ozone");

    // No date in the header any more, so the one in the name counts: ga930815 gives 93, 08 and 15,
    // read as 1993-08-15. DATE_FROM records where it came from.
    shape.dateLine = " EP/TOMS TOTAL OZONE";
    const Opened named = OpenRaster(folder.Write("ga930815.ept", MakeGridText(shape)));
    ASSERT_TRUE(named.dataset) << named.error;
    EXPECT_EQ(Item(*named.dataset, "DATE"), "1993-08-15");
    EXPECT_EQ(Item(*named.dataset, "DATE_FROM"), "file name");
}

// ---------------------------------------------------------------------------------------------------------
// What the driver claims: its own files with or without a declaration; no other text raster or table,
// even under a grid file's name.

TEST(IdentifyTest, ClaimsGridsByDeclarationOrByExtensionAndDataLine) {
    TempDir folder;
    const std::string declared = MakeGridText();
    EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(folder.Write("grid.txt", declared)));
    EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(folder.Write("anything.dat", declared)));

    GridShape bare;
    // Blank lines take the place of both declarations, which leaves the extension and the data
    // lines to decide.
    bare.longitudeLine = " ";
    bare.latitudeLine = " ";
    // The same bytes go under each name below, so a different answer can come only from the name.
    const std::string undeclared = MakeGridText(bare);
    EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(folder.Write("ga930815.ept", undeclared)));
    EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(folder.Write("GA930815.EPR", undeclared)));
    EXPECT_FALSE(varnolt::gdal_test::TomsGridClaims(folder.Write("ga930815.txt", undeclared)))
        << ".txt only with a declaration";
    EXPECT_FALSE(varnolt::gdal_test::TomsGridClaims(folder.Write("ga930815.dat", undeclared)));

    const Opened opened = OpenRaster(folder.Write("undeclared.ept", undeclared));
    ASSERT_TRUE(opened.dataset) << opened.error;
    EXPECT_EQ(opened.dataset->GetRasterXSize(), 288);
    EXPECT_EQ(opened.dataset->GetRasterYSize(), 180);
}

// A file that keeps every value where the rules read it (examples::UndamagedGrids: other line ends,
// trailing blanks and tabs of any length, card images of 80 columns, no labels) is claimed with and
// without a declaration and opens to the regular file's pixels, as the tool converts it.
class UndamagedFileTest : public ::testing::TestWithParam<varnolt::examples::UndamagedGrid> {};

TEST_P(UndamagedFileTest, IsClaimedAndOpensToTheRegularFilesPixels) {
    const varnolt::examples::UndamagedGrid& c = GetParam();
    TempDir folder;
    GridShape bare;
    bare.longitudeLine = " ";
    bare.latitudeLine = " ";
    // Both files get the same names on the second pass; the datasets are locals of the loop body,
    // so those of the first pass are closed before their files are overwritten.
    for (const GridShape& shape : {GridShape{}, bare}) {
        const bool declared = !shape.longitudeLine.empty();
        const std::string regular = MakeGridText(shape, FamilyField);
        const Opened expected = OpenRaster(folder.Write("regular.epr", regular));
        ASSERT_TRUE(expected.dataset) << expected.error;
        const std::string path = folder.Write("changed.epr", c.change(regular));
        // Asked separately because OpenRaster lets every registered driver try, so a successful
        // open alone does not show that this driver took the file.
        EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(path)) << (declared ? "declared" : "undeclared");
        const Opened opened = OpenRaster(path);
        ASSERT_TRUE(opened.dataset) << (declared ? "declared: " : "undeclared: ") << opened.error;
        EXPECT_EQ(ReadBand<float>(*opened.dataset, GDT_Float32),
                  ReadBand<float>(*expected.dataset, GDT_Float32))
            << (declared ? "declared" : "undeclared");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UndamagedFileTest, ::testing::ValuesIn(varnolt::examples::UndamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of another format and the driver that should get it. The cases below come close to the
// TOMS grid, with its width, step or longitudes, so that a loose test of the content would claim
// them.
struct ForeignCase {
    const char* name;
    const char* driver;  // the driver that claims it under its own extension ("" when not checked)
    const char* extension;
    std::string bytes;
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.name;
}

std::string AaiGrid() {
    std::string text = "ncols 288\nnrows 4\nxllcorner -180\nyllcorner -2\ncellsize 1.25\nNODATA_value 999\n";
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 288; ++i) {
            // i + j is at most 287 + 3 = 290, so % 300 changes nothing here. Column 287 ends its
            // line with a line feed in place of the blank.
            text += std::to_string((i + j) % 300) + (i + 1 < 288 ? " " : "\n");
        }
    }
    return text;
}

std::string Xyz() {
    std::string text;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 288; ++i) {
            // One point per line at the TOMS cell centres, from -179.375 to 179.375; the latitudes
            // run 1.5, 0.5, -0.5, -1.5, north first. std::to_string writes each coordinate with
            // six decimals.
            text += std::to_string(-179.375 + 1.25 * i) + " " + std::to_string(1.5 - j) + " " +
                    std::to_string(i % 300) + "\n";
        }
    }
    return text;
}

std::string Csv() {
    // The same four columns as the conversion table, with commas for tabs: 100 points of the
    // southernmost band with the values 200 to 299.
    std::string text = "ID,Lon,Lat,Value\n";
    for (int i = 0; i < 100; ++i) {
        text += std::to_string(i + 1) + "," + std::to_string(-179.375 + 1.25 * i) + ",-89.5," +
                std::to_string(200 + i) + "\n";
    }
    return text;
}

class ForeignFileTest : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFileTest, NotClaimedUnderItsOwnNameNorUnderAGridName) {
    const ForeignCase& c = GetParam();
    TempDir folder;
    const std::string own = folder.Write(std::string("file.") + c.extension, c.bytes);
    EXPECT_FALSE(varnolt::gdal_test::TomsGridClaims(own));
    // Where a driver is named, its claim also shows that the file is recognisable in its own
    // format, so the refusal above is not owed to a malformed file. The CSV case names none and
    // skips this.
    if (*c.driver != '\0') {
        EXPECT_EQ(varnolt::gdal_test::IdentifyingDriver(own), c.driver);
    }
    // IdentifyTest has this name claimed for an undeclared grid, so here the refusal must come
    // from the content.
    EXPECT_FALSE(varnolt::gdal_test::TomsGridClaims(folder.Write("ga930815.ept", c.bytes)));
    EXPECT_FALSE(varnolt::gdal_test::TomsGridClaims(folder.Write("ga930815.txt", c.bytes)));
}

INSTANTIATE_TEST_SUITE_P(Foreign, ForeignFileTest,
                         ::testing::Values(ForeignCase{"aaigrid", "AAIGrid", "asc", AaiGrid()},
                                           ForeignCase{"xyz", "XYZ", "xyz", Xyz()},
                                           ForeignCase{"csv", "", "csv", Csv()}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Files that cannot be read.

TEST(RefusalTest, DepartureFromTheDeclaredGridNamesTheLine) {
    TempDir folder;
    std::vector<std::string> lines = SplitLines(MakeGridText(kFamily[1].shape));
    lines[99].resize(40);  // line 100 cut short
    const Opened shortLine = OpenRaster(folder.Write("short.epr", JoinLines(lines)));
    EXPECT_FALSE(shortLine.dataset);
    EXPECT_NE(shortLine.error.find("line 100"), std::string::npos) << shortLine.error;
    EXPECT_NE(shortLine.error.find("short.epr"), std::string::npos) << shortLine.error;

    lines = SplitLines(MakeGridText(kFamily[3].shape));
    lines.resize(500);
    const Opened truncated = OpenRaster(folder.Write("truncated.epe", JoinLines(lines)));
    EXPECT_FALSE(truncated.dataset);
    EXPECT_NE(truncated.error.find("line 501"), std::string::npos) << truncated.error;
}

TEST(RefusalTest, BrokenDeclarationIsClaimedAndExplained) {
    TempDir folder;
    GridShape shape;
    // A damaged line that still declares another grid than the TOMS grid (360 bins) is refused.
    shape.longitudeLine = " Longitudes:  360 bins centered on somewhere";
    // IdentifyTest expects a .txt without a declaration to be turned down, so the claim below
    // shows that a damaged declaration still counts as one.
    const std::string path = folder.Write("broken.txt", MakeGridText(shape));
    EXPECT_TRUE(varnolt::gdal_test::TomsGridClaims(path));
    const Opened broken = OpenRaster(path);
    EXPECT_FALSE(broken.dataset);
    EXPECT_NE(broken.error.find("line 2"), std::string::npos) << broken.error;
    EXPECT_NE(broken.error.find("GRID=TOMS"), std::string::npos) << broken.error;
    EXPECT_EQ(broken.error.find("--"), std::string::npos) << "no option of the tool: " << broken.error;

    const Opened byTomsRules = OpenRaster(path, {"GRID=TOMS"});
    ASSERT_TRUE(byTomsRules.dataset) << byTomsRules.error;
    EXPECT_EQ(byTomsRules.dataset->GetRasterXSize(), 288);

    // One that declares nothing else opens by the TOMS rules, as the window reads it, with a warning.
    shape.longitudeLine = " Longitudes:  288 bins centered on somewhere";
    const Opened damaged = OpenRaster(folder.Write("damaged.txt", MakeGridText(shape)));
    ASSERT_TRUE(damaged.dataset) << damaged.error;
    EXPECT_EQ(damaged.dataset->GetRasterXSize(), 288);
    EXPECT_NE(damaged.error.find("damaged declaration: line 2"), std::string::npos) << damaged.error;
    EXPECT_NE(std::string(damaged.dataset->GetMetadataItem("GRID_WARNING")).find("line 2"),
              std::string::npos);
}

// A file of no named product whose polar bands hold 0 opens with the tool's hint as a GDAL warning; with
// its product named, or read as codes, it opens without one.
TEST(MetadataTest, ZerosOfAnUnnamedProductWarnThatTheyMayBeFill) {
    TempDir folder;
    GridShape shape;
    shape.dateLine = " Day: 172 Jun 21, 2005 EP/TOMS";
    const std::string path =
        folder.Write("grid.txt", MakeGridText(shape, [](int i, int j) {
                         // The 20 southernmost bands of 288 cells hold 0, which makes the 5,760 of
                         // the message. The other cells lie between 250 and 349, so none of them
                         // adds to the count.
                         return j < 20 ? std::string("0") : std::to_string(250 + (i + j) % 100);
                     }));
    const Opened unnamed = OpenRaster(path);
    ASSERT_TRUE(unnamed.dataset) << unnamed.error;
    EXPECT_EQ(
        unnamed.error,
        path +
            ": 5,760 cells hold exactly 0, which may be a fill value (the polar night of an ozone file); "
            "if this is an ozone file, name its product: -oo PRODUCT=ozone");
    // Naming the product settles what 0 means, and raw codes claim no meaning; either way there is
    // nothing to warn of.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"PRODUCT=ozone"}, std::vector<std::string>{"RAW=YES"}}) {
        const Opened quiet = OpenRaster(path, options);
        ASSERT_TRUE(quiet.dataset) << quiet.error;
        EXPECT_EQ(quiet.error, "") << options[0];
    }
}

TEST(MetadataTest, DateOptionSetsTheDate) {
    // The header of the sample says 1997-01-01, daily. The option wins, and a value without a day
    // also changes the kind to monthly.
    const Opened opened = OpenRaster(VARNOLT_SAMPLE, {"DATE=1993-08"});
    ASSERT_TRUE(opened.dataset) << opened.error;
    EXPECT_STREQ(opened.dataset->GetMetadataItem("DATE"), "1993-08");
    EXPECT_STREQ(opened.dataset->GetMetadataItem("DATE_KIND"), "monthly");
    EXPECT_STREQ(opened.dataset->GetMetadataItem("DATE_FROM"), "open option DATE");
    // Well formed, but February 1993 has 28 days: the date is checked against the calendar and not
    // just for its pattern.
    const Opened wrong = OpenRaster(VARNOLT_SAMPLE, {"DATE=1993-02-30"});
    EXPECT_FALSE(wrong.dataset);
    EXPECT_NE(wrong.error.find("the open option DATE is '1993-02-30'; it takes a day YYYY-MM-DD or a month "
                               "YYYY-MM of the years 1900 to 2199"),
              std::string::npos)
        << wrong.error;
}

// The open option GRID takes the grid modes of every front end, in any letter case.
TEST(MetadataTest, GridOptionInAnyLetterCase) {
    for (const char* option : {"GRID=toms", "GRID=Header", "GRID=AUTO"}) {
        const Opened opened = OpenRaster(VARNOLT_SAMPLE, {option});
        EXPECT_TRUE(opened.dataset) << option << ": " << opened.error;
    }
    const Opened wrong = OpenRaster(VARNOLT_SAMPLE, {"GRID=omi"});
    EXPECT_FALSE(wrong.dataset);
    EXPECT_NE(wrong.error.find("it takes AUTO, TOMS or HEADER"), std::string::npos) << wrong.error;
}

TEST(RefusalTest, GridTomsOverAnotherDeclaredGridWarnsOrRefuses) {
    TempDir folder;
    const std::string omi = folder.Write("omi.txt", MakeGridText(kFamily[1].shape, FamilyField));
    const Opened plain = OpenRaster(omi);
    ASSERT_TRUE(plain.dataset) << plain.error;
    EXPECT_EQ(plain.error, "");
    // The OMI grid's bands of 360 cells are no bands of the TOMS grid: its 12th line is one too many.
    const Opened omiByTomsRules = OpenRaster(omi, {"GRID=TOMS"});
    EXPECT_FALSE(omiByTomsRules.dataset);
    EXPECT_NE(omiByTomsRules.error.find("line 15 holds"), std::string::npos) << omiByTomsRules.error;
    // A TOMS grid under the OMI grid's declaration opens by the TOMS rules, with a warning.
    GridShape shape;
    // Only the longitude line is replaced; the data stay 288 cells wide. Both grids have 180
    // bands, so the latitude line fits either.
    shape.longitudeLine = varnolt::examples::LongitudeDeclaration(kFamily[1].shape);
    const Opened toms = OpenRaster(folder.Write("toms.txt", MakeGridText(shape, FamilyField)), {"GRID=TOMS"});
    ASSERT_TRUE(toms.dataset) << toms.error;
    EXPECT_EQ(toms.dataset->GetRasterXSize(), 288);
    EXPECT_NE(
        toms.error.find("declare the 360 x 180 grid, which the open option GRID=TOMS reads as the 288 x 180"),
        std::string::npos)
        << toms.error;
}

// A file that would not give the whole TOMS grid opens in no mode that reads it, naming its line.
class DamagedFileTest : public ::testing::TestWithParam<varnolt::examples::DamagedGrid> {};

// c.line is the line that the automatic mode must name and c.tomsLine the one for GRID=TOMS; 0
// there means that the damage touches only the declaration, which GRID=TOMS does not read.
TEST_P(DamagedFileTest, IsRefusedNamingTheLine) {
    const varnolt::examples::DamagedGrid& c = GetParam();
    TempDir folder;
    const std::string path = folder.Write("damaged.epr", c.damage(MakeGridText()));
    // A file of empty lines is no grid the driver claims: GDAL words that refusal.
    const bool claimed = varnolt::gdal_test::TomsGridClaims(path);
    EXPECT_EQ(claimed, std::string(c.name) != "empty_lines");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"GRID=TOMS"}, {"GRID=HEADER"}}) {
        const bool tomsRules = !options.empty() && options[0] == "GRID=TOMS";
        const Opened opened = OpenRaster(path, options);
        if (tomsRules && c.tomsLine == 0) {
            EXPECT_TRUE(opened.dataset) << "GRID=TOMS reads no declaration: " << opened.error;
            continue;
        }
        EXPECT_FALSE(opened.dataset) << (options.empty() ? "AUTO" : options[0]);
        // GRID=HEADER has only to refuse; which line it names is left open.
        if ((options.empty() || tomsRules) && claimed) {
            const std::string named = "line " + std::to_string(tomsRules ? c.tomsLine : c.line);
            EXPECT_TRUE(opened.error.find(named + " ") != std::string::npos ||
                        opened.error.find(named + ":") != std::string::npos)
                << opened.error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::ValuesIn(varnolt::examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusalTest, TooShortAndUpdateAccessAreRefused) {
    TempDir folder;
    std::vector<std::string> lines = SplitLines(MakeGridText());
    lines.resize(2000);
    const Opened shortFile = OpenRaster(folder.Write("short.epr", JoinLines(lines)));
    EXPECT_FALSE(shortFile.dataset);
    EXPECT_NE(shortFile.error.find("2000 lines"), std::string::npos) << shortFile.error;

    // The sample opens under the default flags in the tests above, so GDAL_OF_UPDATE is what makes
    // this fail.
    const Opened update = OpenRaster(VARNOLT_SAMPLE, {}, GDAL_OF_RASTER | GDAL_OF_UPDATE);
    EXPECT_FALSE(update.dataset);
    EXPECT_NE(update.error.find("update"), std::string::npos) << update.error;
}

TEST(RefusalTest, UnknownOpenOptionValueIsRefused) {
    const Opened opened = OpenRaster(VARNOLT_SAMPLE, {"GRID=SIDEWAYS"});
    EXPECT_FALSE(opened.dataset);
    EXPECT_NE(opened.error.find("GRID"), std::string::npos) << opened.error;
}

// ---------------------------------------------------------------------------------------------------------
// GDAL's virtual file layer: a file in memory opens like one on disk.

TEST(VirtualFileTest, OpensFromMemoryWithNoErrorLeft) {
    // Not const and declared first: VSIFileFromMemBuffer uses this buffer in place, and FALSE
    // leaves it in the test's ownership, so it has to outlive the virtual file.
    std::string bytes = MakeGridText(kFamily[1].shape, FamilyField);
    const char* path = "/vsimem/varnolt/grid.epr";
    VSILFILE* file = VSIFileFromMemBuffer(path, reinterpret_cast<GByte*>(bytes.data()), bytes.size(), FALSE);
    ASSERT_NE(file, nullptr);
    // Closes the handle only; the entry stays in /vsimem, so that GDAL can open it by path.
    VSIFCloseL(file);
    {
        // The inner block closes the dataset before VSIUnlink removes the file under it.
        const Opened opened = OpenRaster(path);
        ASSERT_TRUE(opened.dataset) << opened.error;
        EXPECT_EQ(opened.dataset->GetRasterXSize(), 360);
        ReadBand<float>(*opened.dataset, GDT_Float32);
        // OpenRaster has reset the error state, so an error seen here comes from reading the band.
        EXPECT_EQ(CPLGetLastErrorType(), CE_None) << CPLGetLastErrorMsg();
    }
    VSIUnlink(path);
}

}  // namespace
