// One reading rule for the window and the tool, and tables of decoded quantities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "conversion_pass.h"
#include "grid_generator.h"
#include "table/grid_contents.h"
#include "table/table_conversion.h"
#include "table_support.h"

namespace varnolt::testing {
namespace {

using examples::GridShape;

// Index in the file's bytes of the start of line `line` (0-based).
std::size_t LineStart(const std::string& bytes, std::size_t line) {
    // Steps from one CR LF pair to the next, so a lone LF or CR does not count as a line end here.
    // The text must hold at least `line` pairs: a failed find gives npos, and adding 2 wraps round
    // to 1, near the start of the text.
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) {
        at = bytes.find("\r\n", at) + 2;
    }
    return at;
}

std::string ReplaceLine(std::string bytes, std::size_t line, const std::string& text) {
    const std::size_t start = LineStart(bytes, line);
    const std::size_t end = bytes.find("\r\n", start);
    return bytes.replace(start, end - start, text);
}

// ---- a TOMS file with odd lines that still give the whole grid reads the same in the window and the tool

struct OddCase {
    const char* name;
    // A plain function pointer, so the lambdas that fill it must capture nothing.
    std::string (*change)(std::string);
    bool headerRefuses;  // the lines depart from the declared layout
};

// googletest finds this overload by argument lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const OddCase& c, std::ostream* os) {
    *os << c.name;
}

class OddTomsFile : public ::testing::TestWithParam<OddCase> {};

TEST_P(OddTomsFile, AutoAndTomsGiveTheWindowsBytes) {
    const OddCase& c = GetParam();
    const std::string bytes = c.change(examples::MakeGridText());
    const std::string window = WindowTable(bytes);
    // 288 columns times 180 bands, plus the heading row. Without this count, the comparisons below
    // would also pass if every reader dropped the same cells.
    EXPECT_EQ(TableRows(window).size(), 1u + 51840u);
    EXPECT_EQ(TableOf(bytes), window) << "--grid auto";
    TableSettings toms;
    toms.grid = GridMode::Toms;
    EXPECT_EQ(TableOf(bytes, toms), window) << "--grid toms";
    TableSettings header;
    header.grid = GridMode::Header;
    if (c.headerRefuses) {
        EXPECT_THROW(TableOf(bytes, header), ConversionError) << "--grid header stays strict";
    } else {
        EXPECT_EQ(TableOf(bytes, header), window) << "--grid header";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, OddTomsFile,
                         ::testing::Values(OddCase{"mixed_line_ends",
                                                   [](std::string b) {
                                                       b.erase(LineStart(b, 50) - 2, 1);    // LF alone
                                                       // The pair broken above no longer counts for
                                                       // LineStart, so this lands one line further down
                                                       // than index 2000 of the regular file. The start
                                                       // less 1 is the LF, and erasing it leaves the CR.
                                                       b.erase(LineStart(b, 2000) - 1, 1);  // CR alone
                                                       return b;
                                                   },
                                                   false},
                                           OddCase{"lf_cr_pair_after_the_last_line",
                                                   [](std::string b) {
                                                       // Swaps the final CR LF for LF CR, so the length
                                                       // stays the same and only the order of the two bytes
                                                       // differs.
                                                       b.replace(b.size() - 2, 2, "\n\r");
                                                       return b;
                                                   },
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a file changed in ways that keep every value where the rules read it (other line ends, trailing
// blanks of any length, card images of 80 columns, no labels) reads as the regular file everywhere

class UndamagedTomsFile : public ::testing::TestWithParam<examples::UndamagedGrid> {};

TEST_P(UndamagedTomsFile, ReadsAsTheRegularFileInEveryModeAndReader) {
    const std::string regular = examples::MakeGridText();
    const std::string bytes = GetParam().change(regular);
    // The yardstick comes from the regular file, not the changed one; otherwise a change that the
    // window and the tool misread in the same way would go unnoticed.
    const std::string window = WindowTable(regular);
    EXPECT_EQ(WindowTable(bytes), window) << "the window";
    for (const GridMode mode : {GridMode::Auto, GridMode::Toms, GridMode::Header}) {
        TableSettings settings;
        settings.grid = mode;
        EXPECT_EQ(TableOf(bytes, settings), window) << "grid mode " << static_cast<int>(mode);
        // The settings are made anew in each round, so decoding does not leak into the plain
        // comparison of the next mode. The decoded table is compared with the regular file decoded
        // in the same mode, since the window's table is not decoded.
        settings.decode = true;
        EXPECT_EQ(TableOf(bytes, settings), TableOf(regular, settings))
            << "decoded, grid mode " << static_cast<int>(mode);
    }
    const GridContents cells = ReadGridContents(bytes, "grid.epr");
    EXPECT_EQ(cells.cells, ReadGridContents(regular, "grid.epr").cells)
        << "the reader of cubes, GDAL and Python";
}

INSTANTIATE_TEST_SUITE_P(Files, UndamagedTomsFile, ::testing::ValuesIn(examples::UndamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a file that would not give the whole grid is refused by the window and in every mode, naming its line

class DamagedTomsFile : public ::testing::TestWithParam<examples::DamagedGrid> {};

// Whether `message` names line `line` ("line 4", not "line 41").
bool NamesLine(const std::string& message, std::size_t line) {
    const std::string named = "line " + std::to_string(line);
    for (std::size_t at = message.find(named); at != std::string::npos; at = message.find(named, at + 1)) {
        const std::size_t after = at + named.size();
        if (after == message.size() || message[after] < '0' || message[after] > '9') {
            return true;
        }
    }
    return false;
}

TEST_P(DamagedTomsFile, IsRefusedNamingItsFirstLineAtFault) {
    const examples::DamagedGrid& c = GetParam();
    const std::string bytes = c.damage(examples::MakeGridText());
    // Turns a read into its refusal text, or into "no refusal" if it returns normally. Only
    // ConversionError is caught, so any other exception escapes and fails the test.
    const auto refusal = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const ConversionError& error) {
            return std::string(error.what());
        }
        return std::string("no refusal");
    };
    const std::string window = refusal([&] { WindowTable(bytes); });
    // This check also gives the equalities below their weight. If nothing refused the file, all
    // the texts would be "no refusal" and equal, but that text names no line and fails here.
    EXPECT_TRUE(NamesLine(window, c.line)) << "the window: " << window;
    // A null `names` means that the case expects no particular wording beyond the line number.
    if (c.names != nullptr) {
        EXPECT_NE(window.find(c.names), std::string::npos) << "the window: " << window;
    }
    EXPECT_EQ(refusal([&] { TableOf(bytes); }), window) << "--grid auto";
    const std::string contents = refusal([&] { ReadGridContents(bytes, "grid.epr"); });
    EXPECT_EQ(contents, window) << "the reader of cubes, sites, GDAL and Python";
    TableSettings decode;
    decode.decode = true;
    EXPECT_EQ(refusal([&] { TableOf(bytes, decode); }), window) << "--decode";
    TableSettings header;
    header.grid = GridMode::Header;
    // Header mode has to refuse as well, but its message may differ from the window's, so only the
    // fact of a refusal is checked.
    EXPECT_NE(refusal([&] { TableOf(bytes, header); }), "no refusal") << "--grid header";
    TableSettings toms;
    toms.grid = GridMode::Toms;
    // A `tomsLine` of 0 marks damage that the TOMS rules do not see: the file must then give the
    // whole grid. Any other number is the line those rules name, which may differ from the line
    // the window names.
    if (c.tomsLine == 0) {
        EXPECT_EQ(TableRows(TableOf(bytes, toms)).size(), 1u + 51840u) << "--grid toms reads no declaration";
    } else {
        const std::string byTomsRules = refusal([&] { TableOf(bytes, toms); });
        EXPECT_TRUE(NamesLine(byTomsRules, c.tomsLine)) << "--grid toms: " << byTomsRules;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedTomsFile, ::testing::ValuesIn(examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the window reads a file by the grid it declares

GridShape OmiDaily() {
    // Cell centers run from -179.5 to 179.5 and from -89.5 to 89.5 in steps of 1 degree, which
    // makes 64800 cells, unlike the 288 by 180 of the default shape.
    GridShape shape = examples::ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0);
    shape.dateLine = " Day: 152 Jun  1, 2007    OMI TO3    STD OZONE    GEN:07.153 Asc LECT: 01:45 PM ";
    return shape;
}

std::string CellCode(int i, int j) {
    // Gives codes from 100 to 499, each three digits long. The factors 7 and 13 differ, so a cell
    // read one column or one band off shows another number. Cell (359, 179) gives 2513 + 2327 =
    // 4840, which leaves 40 modulo 400, so its code is 140.
    return std::to_string((i * 7 + j * 13) % 400 + 100);
}

TEST(WindowPass, ReadsAnOmiDailyFileByItsDeclaration) {
    const std::string bytes = examples::MakeGridText(OmiDaily(), CellCode);
    const std::string table = WindowTable(bytes);
    TableSettings header;
    header.grid = GridMode::Header;
    EXPECT_EQ(table, TableOf(bytes, header));
    const std::vector<std::string> rows = TableRows(table);
    ASSERT_EQ(rows.size(), 360u * 180u + 1);
    // The first and last rows pin the order of the walk: it starts in the southwest corner and
    // ends in the northeast with ID 360 * 180 = 64800. An undecoded value is the code with ".0"
    // after it, here "100.0" and "140.0".
    EXPECT_EQ(rows[1], "1\t-179.500\t-89.500\t" + CellCode(0, 0) + ".0");
    EXPECT_EQ(rows.back(), "64800\t179.500\t89.500\t" + CellCode(359, 179) + ".0");
}

TEST(WindowPass, RefusesAFileDepartingFromItsDeclarationNamingTheLine) {
    const std::string bytes = ReplaceLine(examples::MakeGridText(OmiDaily(), CellCode), 20, " 12 13");
    try {
        WindowTable(bytes);
        // Reached only if the conversion returns normally.
        FAIL() << "a departing file converted";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("line 21 is short"), std::string::npos) << error.what();
    }
}

// ---- decoded tables

struct ProductFile {
    const char* name;
    const char* firstLine;
    const char* fileName;
    // Fields of the first cells of the southernmost band, and what --decode writes for them.
    std::vector<std::string> fields;
    // Matches `fields` index by index; an empty string stands for an empty Value.
    std::vector<std::string> values;
    // Counts the rows that dropping fill removes, which can be fewer than the empty values. In the
    // first ozone case both "0" and "***" decode to nothing, but only "0" is fill, so the count is
    // 1 and the "***" row stays.
    std::size_t fills;  // how many of the fields are the product's fill
};

void PrintTo(const ProductFile& c, std::ostream* os) {
    *os << c.name;
}

std::string ProductGrid(const ProductFile& file) {
    GridShape shape;
    shape.dateLine = file.firstLine;
    return examples::MakeGridText(shape, [&](int i, int j) {
        // Only the first cells of band 0 carry the case's fields. The rest hold "12", which is no
        // fill in any of the cases, so `fills` holds for the whole file.
        if (j == 0 && i < static_cast<int>(file.fields.size())) {
            return file.fields[static_cast<std::size_t>(i)];
        }
        return std::string("12");
    });
}

class DecodedTable : public ::testing::TestWithParam<ProductFile> {};

TEST_P(DecodedTable, ValueHoldsTheQuantityAndFillIsEmptyOrDropped) {
    const ProductFile& file = GetParam();
    const std::string bytes = ProductGrid(file);
    TableSettings decode;
    decode.decode = true;
    const std::vector<std::string> rows = TableRows(TableOf(bytes, decode, file.fileName));
    ASSERT_EQ(rows.size(), 288u * 180u + 1);
    EXPECT_EQ(rows[0], "ID\tLon\tLat\tValue");
    for (std::size_t k = 0; k < file.values.size(); ++k) {
        // Row 0 is the heading, and the band's cells follow from west to east, so field k stands
        // in row k + 1.
        const std::string row = rows[k + 1];
        // The text after the last tab; for an empty Value the row ends in that tab and this gives
        // an empty string.
        EXPECT_EQ(row.substr(row.rfind('\t') + 1), file.values[k]) << "field \"" << file.fields[k] << "\"";
    }

    // Dropping fill: the rows of fill cells go, the IDs stay without gaps.
    decode.dropFill = true;
    const std::vector<std::string> dropped = TableRows(TableOf(bytes, decode, file.fileName));
    EXPECT_EQ(dropped.size(), rows.size() - file.fills);
    // With one fill cell, 51841 rows become 51840 including the heading, so the last ID must be
    // 51839.
    EXPECT_EQ(dropped.back().substr(0, dropped.back().find('\t')), std::to_string(dropped.size() - 1));

    // Without --decode nothing changes.
    EXPECT_EQ(TableOf(bytes, {}, file.fileName), WindowTable(bytes));
}

// The same digits mean different things by product: 999 is a value for ozone but fill for the
// others, and 0 is fill for ozone only. Aerosol codes are tenths, so -5 gives -0.5. In an
// erythemal code, a leading digit from 1 scales the last two: 342 is 42 times 100, 123 is 23 times
// 1, and 23 without a leading digit is 2.3.
INSTANTIATE_TEST_SUITE_P(
    Products, DecodedTable,
    ::testing::Values(
        ProductFile{"ozone_zero_fill",
                    " Day: 355 Dec 21, 1997    EP/TOMS    NRT OZONE    GEN:97.356 Asc LECT: 11:16 AM ",
                    "ga971221.ept",
                    {"262", "0", "999", "***", "455"},
                    {"262", "", "999", "", "455"},
                    1},
        ProductFile{"aerosol_negative_and_999",
                    " Day: 227 Aug 15, 1993    EP/TOMS    AEROSOL INDEX    GEN:93.230 Asc LECT: 11:00 AM ",
                    "ga930815.epa",
                    {"12", "-5", "999", "0", "-10", "999"},
                    {"1.2", "-0.5", "", "0", "-1", ""},
                    2},
        ProductFile{"reflectivity",
                    " Day: 1 Jan  1, 1997 EP/TOMS    REFLECTIVITY   GEN:97.009",
                    "ga970101.epr",
                    {"83", "999", "0"},
                    {"83", "", "0"},
                    1},
        ProductFile{"erythemal_codes",
                    " Day: 1 Jan  1, 1997 EP/TOMS    Erythemal UV Exposure",
                    "ga970101.epe",
                    {"342", "123", "23", "3", "999", "500"},
                    {"4200", "23", "2.3", "0.3", "", "0"},
                    1},
        ProductFile{"by_name_when_the_line_says_nothing",
                    " Day: 1 Jan  1, 1997",
                    "ga970101.epa",
                    {"-5", "999"},
                    {"-0.5", ""},
                    1}));

TEST(DecodedTable, ProductOverridesTheFileAndTheBoxStillApplies) {
    // `values` and `fills` stay empty because this test uses the struct only to build the grid.
    // Both the line and the file name point to reflectivity, under which -5 would not become -0.5.
    const ProductFile file{"", " Day: 1 Jan  1, 1997 EP/TOMS REFLECTIVITY", "x.epr", {"-5", "999"}, {}, 0};
    TableSettings settings;
    settings.decode = true;
    settings.product = "aerosol";
    settings.boundsEnabled = true;
    // With columns 1.25 degrees apart, only the centers -179.375 and -178.125 lie inside, as the
    // next is -176.875. Of the bands, only -89.5 does. The fill row stays, with an empty Value,
    // since `dropFill` is off.
    settings.bounds = {-180, -177, -90, -89};
    EXPECT_EQ(TableOf(ProductGrid(file), settings, file.fileName),
              "ID\tLon\tLat\tValue\r\n1\t-179.375\t-89.500\t-0.5\r\n2\t-178.125\t-89.500\t\r\n");
}

// ---- one reader for the writers of rasters

TEST(GridContents, HoldsProductDateAndEveryCellOfTheDeclaredGrid) {
    const GridContents contents =
        ReadGridContents(examples::MakeGridText(OmiDaily(), CellCode), "L3_ozone_omi_20070601.txt");
    EXPECT_EQ(contents.product.product, Product::TotalOzone);
    // Stops the test if no date was found, since the next line reads through it.
    ASSERT_TRUE(contents.date.date);
    EXPECT_EQ(contents.date.date->Text(), "2007-06-01");
    EXPECT_EQ(contents.geometry.columns, 360);
    EXPECT_EQ(contents.geometry.bands, 180);
    EXPECT_DOUBLE_EQ(contents.geometry.west, -179.5);
    // Two opposite corners and one inner cell, column first. Cell (181, 90) must read 137, from
    // 1267 + 1170 = 2437.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{181, 90}, std::pair{359, 179}}) {
        EXPECT_EQ(contents.Cell(i, j).Text(), CellCode(i, j)) << i << "," << j;
    }
}

TEST(GridContents, AHugeDeclarationInASmallFileIsRefusedBeforeAnyCellIsHeld) {
    GridShape shape;
    // The two labels declare 1000000 by 2000 cells, two thousand million in all, while the rest of
    // the shape keeps its small default grid.
    shape.longitudeLine = " Longitudes:  1000000 bins centered on 179.9999 W to 179.9999 E";
    shape.latitudeLine = " Latitudes :  2000 bins centered on  89.9 S to  89.9 N";
    EXPECT_THROW(ReadGridContents(examples::MakeGridText(shape), "x.epr"), ConversionError);
}

// ---- the table as columns: the rows of the text table, each field read as the text reads

// A field of the table as a reader of tables reads it: blanks and a "+" before it skipped, the rest wholly a
// number; NaN otherwise (an empty Value, "***.0").
double AsRead(std::string text) {
    // For a text of blanks alone the search gives npos, and the erase then empties it, which ends
    // as NaN below.
    text.erase(0, text.find_first_not_of(' '));
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // An empty text needs its own test, because strtod stops at its start, which is also its end.
    // The letters shut out what strtod accepts beyond plain decimals: hexadecimal, "inf" and
    // "nan". For "***.0" it stops at the first star, short of the end.
    const bool whole =
        !text.empty() && end == text.c_str() + text.size() && text.find_first_of("xXnN") == std::string::npos;
    return whole ? number : std::nan("");
}

// An output of its own, as a new format would be: one type that takes each row as numbers (row_sink.h),
// given to the one table walk without a change to it.
struct RowsOfItsOwn {
    std::vector<double> lon;
    std::vector<double> lat;
    std::vector<double> value;

    // The row's ID is ignored; the position in the three vectors takes its place.
    void AddRow(int, double longitude, double latitude, double number) {
        lon.push_back(longitude);
        lat.push_back(latitude);
        value.push_back(number);
    }
};

struct ColumnsCase {
    const char* name;
    bool declared;  // a 360 x 180 grid read by its declaration, else the TOMS grid
    void (*set)(TableSettings&);
};

void PrintTo(const ColumnsCase& c, std::ostream* os) {
    *os << c.name;
}

class TableColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(TableColumns, HoldTheRowsOfTheTextTable) {
    const ColumnsCase& c = GetParam();
    GridShape shape = c.declared ? examples::ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0) : GridShape{};
    shape.dateLine = " Day: 227 Aug 15, 1993 EP/TOMS    AEROSOL INDEX  GEN:93.230 Asc LECT: 11:03 AM";
    // Codes, the fill, the overflow, signed codes and a negative zero.
    static const char* const kOdd[] = {"999", "***", " -5", "-12", "  0", "  7", "-99", "-0"};
    const std::string bytes = examples::MakeGridText(shape, [](int i, int j) -> std::string {
        // In band 0 this picks columns 0, 17, 34 and so on, whose remainders modulo 8 run 0, 1, 2
        // and onward, so each of the eight odd codes turns up. Other cells get codes from -120 to
        // 279.
        if ((i + 2 * j) % 17 == 0) {
            return kOdd[(i + j) % 8];
        }
        return std::to_string((5 * i + 3 * j) % 400 - 120);
    });
    TableSettings settings;
    c.set(settings);
    const std::vector<std::string> rows = TableRows(TableOf(bytes, settings, "ga930815.epa"));
    PointColumns columns;
    ConvertGridColumns(bytes, settings, "ga930815.epa", columns);
    // A table with only a heading would let the loop below pass without checking a row. The count
    // after it keeps the indexing of the columns in range.
    ASSERT_GT(rows.size(), 1u);
    ASSERT_EQ(columns.Rows(), rows.size() - 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        // The last field has no tab after it: `end` becomes npos, substr takes the rest, and the
        // loop stops before the wrapped `start` is used. A row ending in a tab still yields an
        // empty fourth field.
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = rows[i].find('\t', start);
            fields.push_back(rows[i].substr(start, end == std::string::npos ? end : end - start));
        }
        ASSERT_EQ(fields.size(), 4u) << rows[i];
        const std::size_t row = i - 1;
        ASSERT_EQ(columns.id[row], std::stoll(fields[0])) << rows[i];
        ASSERT_EQ(columns.lon[row], AsRead(fields[1])) << rows[i];
        ASSERT_EQ(columns.lat[row], AsRead(fields[2])) << rows[i];
        const double value = AsRead(fields[3]);
        // NaN is unequal to itself, so an empty or unreadable Value needs a check apart from the
        // equality.
        if (std::isnan(value)) {
            ASSERT_TRUE(std::isnan(columns.value[row])) << rows[i];
        } else {
            ASSERT_EQ(columns.value[row], value) << rows[i];
            // -0.0 and 0.0 compare equal, so the sign of the "-0" codes has to be checked on its
            // own.
            ASSERT_EQ(std::signbit(columns.value[row]), std::signbit(value)) << rows[i];
        }
    }
    // The same rows through a sink of its own, and the walk's report counts them.
    RowsOfItsOwn own;
    ConversionProgress quiet;
    const TableReport report = ConvertGridRows(bytes, settings, own, quiet, "ga930815.epa");
    EXPECT_EQ(report.rows, static_cast<std::int64_t>(columns.Rows()));
    ASSERT_EQ(own.value.size(), columns.Rows());
    for (std::size_t row = 0; row < own.value.size(); ++row) {
        // The sink gets the coordinates as the walk computes them, while the columns hold them as
        // the text reads, so AsWritten must be applied before an exact comparison. Values are
        // compared below without it.
        ASSERT_EQ(PointColumns::AsWritten(own.lon[row]), columns.lon[row]) << row;
        ASSERT_EQ(PointColumns::AsWritten(own.lat[row]), columns.lat[row]) << row;
        ASSERT_TRUE(own.value[row] == columns.value[row] ||
                    (std::isnan(own.value[row]) && std::isnan(columns.value[row])))
            << row;
    }
}

const ColumnsCase kColumnsCases[] = {
    {"plain", false, [](TableSettings&) {}},
    {"decoded", false, [](TableSettings& s) { s.decode = true; }},
    {"decoded_without_fill", true,
     [](TableSettings& s) {
         s.decode = true;
         s.dropFill = true;
     }},
    {"dropped_values_and_999", false,
     [](TableSettings& s) {
         s.drops = DropValues({"***", "-0", "7"});
         s.ignore999 = true;
     }},
    {"box_across_the_date_line", true,
     [](TableSettings& s) {
         // West is greater than east, so the box runs from 170 over the date line to -170. An
         // empty text from SetTableBox means that it took the sides. A failed ASSERT leaves only
         // this lambda, and the test goes on with the settings as they are.
         ASSERT_EQ(SetTableBox(s, {BoxSide{"west", 170.0, "170"}, BoxSide{"east", -170.0, "-170"},
                                   BoxSide{"south", -20.0, "-20"}, BoxSide{"north", {}, {}}}),
                   "");
     }},
    {"longitudes_from_0_to_360", false, [](TableSettings& s) { s.longitudesFrom0To360 = true; }},
};

INSTANTIATE_TEST_SUITE_P(Settings, TableColumns, ::testing::ValuesIn(kColumnsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnolt::testing
