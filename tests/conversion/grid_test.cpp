// Grids of the TOMS family declared on lines 2 and 3: reading the declaration, walking the bands,
// refusing files that depart from it, and the drop values.
#include <gtest/gtest.h>
#include <ostream>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "grid/grid_declaration.h"
#include "grid/grid_reading.h"
#include "grid/header_grid.h"
#include "grid_generator.h"
#include "table/table_conversion.h"
#include "table_support.h"

namespace varnolt::testing {
namespace {

using examples::GridShape;

// One declaration and the axes expected of it. West and south are signed degrees of the lowest
// centre, so 179.375 W is -179.375, whichever end the line writes first.
struct AxisCase {
    const char* name;
    std::string line2;
    std::string line3;
    int columns;
    double west;
    double lonStep;
    int bands;
    double south;
    double latStep;
};

// A case's name as GoogleTest takes it: letters and digits, "_" for anything else.
std::string Identifier(std::string name) {
    for (char& c : name) {
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

class DeclarationReadsAxes : public ::testing::TestWithParam<AxisCase> {};

// Reads both lines together and compares each axis by its count, lowest centre and step. The
// status is asserted first, since the axes mean something only for a declared grid.
TEST_P(DeclarationReadsAxes, CountsCentresAndSteps) {
    const AxisCase& c = GetParam();
    const DeclarationReading reading = ReadGridDeclaration(c.line2, c.line3);
    ASSERT_EQ(reading.status, DeclarationStatus::Declared) << reading.problem;
    EXPECT_EQ(reading.grid.longitudes.count, c.columns);
    EXPECT_DOUBLE_EQ(reading.grid.longitudes.Lowest(), c.west);
    EXPECT_DOUBLE_EQ(reading.grid.longitudes.step, c.lonStep);
    EXPECT_EQ(reading.grid.latitudes.count, c.bands);
    EXPECT_DOUBLE_EQ(reading.grid.latitudes.Lowest(), c.south);
    EXPECT_DOUBLE_EQ(reading.grid.latitudes.step, c.latStep);
}

// From 89.5 S to 89.5 N is 179 degrees, or 179 steps of 1 degree between 180 centres.
const std::string kTomsLatitudes =
    " Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree steps)  ";

// Where no step is written it follows from the span: 358.75 degrees over 287 gaps is 1.25, and 129
// degrees over 129 gaps is 1. The last case runs from north to south and must still give the
// lowest centre -59.5 and a positive step.
INSTANTIATE_TEST_SUITE_P(
    Lines, DeclarationReadsAxes,
    ::testing::Values(
        AxisCase{"toms", " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)  ",
                 kTomsLatitudes, 288, -179.375, 1.25, 180, -89.5, 1.0},
        AxisCase{"omi", " Longitudes:  360 bins centered on 179.5  W  to 179.5  E   (1.00 degree steps)  ",
                 kTomsLatitudes, 360, -179.5, 1.0, 180, -89.5, 1.0},
        AxisCase{"four digits, letters against the numbers",
                 "Longitudes: 1440 bins centered on 179.875W to 179.875E (0.25 degree steps)",
                 " Latitudes: 720 bins centered on 89.875S to 89.875N (0.25 degree steps)", 1440, -179.875,
                 0.25, 720, -89.875, 0.25},
        AxisCase{"nimbus bands, no step, other case",
                 " longitudes:  288 bins centered on 179.375 w to 179.375 e",
                 " LATITUDES :  130 bins centered on  64.5   s to  64.5   n\t ", 288, -179.375, 1.25, 130,
                 -64.5, 1.0},
        AxisCase{"declared north first",
                 " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)",
                 " Latitudes :  120 bins centered on  59.5   N to  59.5   S  (1.00 degree steps)", 288,
                 -179.375, 1.25, 120, -59.5, 1.0}),
    [](const auto& info) { return Identifier(info.param.name); });

struct BrokenCase {
    const char* name;
    std::string line2;
    std::string line3;
    const char* problem;  // part of the cause
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Lines that start a declaration but do not complete a usable one. They must come back as Broken,
// with a problem that names the line, and not as Absent.
class DeclarationRefused : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(DeclarationRefused, NamesTheLine) {
    const BrokenCase& c = GetParam();
    const DeclarationReading reading = ReadGridDeclaration(c.line2, c.line3);
    EXPECT_EQ(reading.status, DeclarationStatus::Broken);
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
}

// 288 centres 1.25 degrees apart span 287 * 1.25 = 358.75 degrees, from -179.375 to 179.375.
const std::string kTomsLongitudes =
    " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)  ";

INSTANTIATE_TEST_SUITE_P(
    Lines, DeclarationRefused,
    ::testing::Values(
        BrokenCase{"no colon", " Longitudes   288 bins centered on 179.375 W to 179.375 E", kTomsLatitudes,
                   "line 2"},
        BrokenCase{"no count", " Longitudes: many bins centered on 179.375 W to 179.375 E", kTomsLatitudes,
                   "line 2, column 14"},
        BrokenCase{"latitude letter in longitudes",
                   " Longitudes:  288 bins centered on 179.375 N to 179.375 E", kTomsLatitudes,
                   "line 2: hemisphere letter 'N'"},
        BrokenCase{"step against the span", kTomsLongitudes,
                   " Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.25 degree steps)",
                   "line 3: 180 bins"},
        BrokenCase{"no bins", " Longitudes:  0 bins centered on 179.375 W to 179.375 E", kTomsLatitudes,
                   "line 2"},
        BrokenCase{"text after", kTomsLongitudes + " extra", kTomsLatitudes, "line 2, column"},
        BrokenCase{"latitudes missing", kTomsLongitudes, " Day 2", "line 3 does not declare"},
        BrokenCase{"longitudes missing", " Day 2", kTomsLatitudes, "line 2 does not declare"},
        BrokenCase{"more cells than IDs", " Longitudes: 100000 bins centered on 179.999 W to 179.999 E",
                   " Latitudes: 100000 bins centered on 89.999 S to 89.999 N",
                   "more than a table can number"},
        BrokenCase{"count past int", " Longitudes: 2147483648 bins centered on 179.375 W to 179.375 E",
                   kTomsLatitudes, "line 2, column 14: 2147483648 bins is not a usable number of longitudes"},
        BrokenCase{"negative count", " Longitudes: -288 bins centered on 179.375 W to 179.375 E",
                   kTomsLatitudes, "expected the number of bins, found \"-288\""},
        BrokenCase{"nan centre", " Longitudes: 288 bins centered on nan W to 179.375 E", kTomsLatitudes,
                   "expected a longitude in degrees, found \"nan\""}),
    [](const auto& info) { return Identifier(info.param.name); });

// Neither line even begins like a declaration, which is a status of its own: Absent lets a caller
// fall back to other rules without reporting damage.
TEST(Declaration, AbsentWhenNeitherLineStartsOne) {
    EXPECT_EQ(ReadGridDeclaration(" Day: 1", "").status, DeclarationStatus::Absent);
    EXPECT_EQ(ReadGridDeclaration("", "").status, DeclarationStatus::Absent);
}

// A field that tells its cell: distinct values, never 999 or 0.
std::string CellCode(int i, int j) {
    // The remainder lies in 0 to 996, so the code lies in 1 to 997 and fits a field of three
    // characters. One column further changes it by 31 and one band further by 17, modulo 997, so a
    // reading shifted by one cell shows up.
    return std::to_string((i * 31 + j * 17) % 997 + 1);
}

// Formats the expected coordinates through the C library, independently of the formatter that the
// table uses.
std::string Fixed3(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Right-aligns a field in three characters, as the table shows it: "32" becomes " 32". The field
// must not be longer than three, since the subtraction is unsigned and would wrap.
std::string Padded(const std::string& field) {
    return std::string(3 - field.size(), ' ') + field;
}

struct ShapeCase {
    const char* name;
    GridShape shape;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Changes its own copy of the shape and returns it, so a variant can be written inside the list of
// cases. The change is a plain function pointer, which a lambda converts to only if it captures
// nothing.
GridShape With(GridShape shape, void (*change)(GridShape&)) {
    change(shape);
    return shape;
}

class DeclaredGrid : public ::testing::TestWithParam<ShapeCase> {};

// Generates a file of the shape, converts it with default settings and compares three rows in
// full. The last cell is right only if no earlier band was read with too many or too few fields.
TEST_P(DeclaredGrid, EveryCellAtItsCentreFirstMiddleLast) {
    const GridShape& shape = GetParam().shape;
    const std::string bytes = examples::MakeGridText(shape, CellCode);
    const std::vector<std::string> rows = TableRows(TableOf(bytes, {}));
    const int cells = shape.longitudes * shape.latitudes;
    // One row for the header and one per cell; without a filter a row's index is therefore also
    // its ID.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(cells) + 1);
    EXPECT_EQ(rows[0], "ID\tLon\tLat\tValue");
    const int middleBand = shape.latitudes / 2;
    // A column just past the middle, so the cell lies inside a band rather than at either end of
    // it.
    const int middleColumn = shape.longitudes / 2 + 1;
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{middleColumn, middleBand},
                               std::pair{shape.longitudes - 1, shape.latitudes - 1}}) {
        // Cells run from west to east within a band and bands from south to north. In a 360 x 4
        // grid from -179.5 and -1.5, the middle cell is i = 181, j = 2: its ID is 2 * 360 + 181 +
        // 1 = 902, its centre 1.5, 0.5, and its code (5611 + 34) % 997 + 1 = 661.
        const int id = j * shape.longitudes + i + 1;
        const std::string expected =
            std::to_string(id) + "\t" + Fixed3(shape.westCentre + i * shape.longitudeStep) + "\t" +
            Fixed3(shape.southCentre + j * shape.latitudeStep) + "\t" + Padded(CellCode(i, j)) + ".0";
        EXPECT_EQ(rows[static_cast<std::size_t>(id)], expected) << "cell " << i << " of band " << j;
    }
}

// The shapes vary what the reader must take from the declaration rather than assume: columns per
// band, number of bands, the southern start, line ends and band labels.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DeclaredGrid,
    ::testing::Values(
        ShapeCase{"omi_daily_15_line_bands", examples::ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0)},
        ShapeCase{"omi_high_resolution_band", examples::ShapeOf(1440, -179.875, 0.25, 3, -0.375, 0.25)},
        ShapeCase{"nimbus_130_bands", examples::ShapeOf(288, -179.375, 1.25, 130, -64.5, 1.0)},
        ShapeCase{"tropospheric_120_bands", examples::ShapeOf(288, -179.375, 1.25, 120, -59.5, 1.0)},
        ShapeCase{"lf_and_no_final_line_end", With(examples::ShapeOf(360, -179.5, 1.0, 4, -1.5, 1.0),
                                                   [](GridShape& s) {
                                                       s.lineEnd = "\n";
                                                       // The file then stops right after its last line,
                                                       // which must still count as complete.
                                                       s.finalLineEnd = false;
                                                   })},
        ShapeCase{"no_labels", With(examples::ShapeOf(360, -179.5, 1.0, 4, -1.5, 1.0),
                                    [](GridShape& s) { s.labels = false; })},
        ShapeCase{"letters_in_other_columns",
                  With(examples::ShapeOf(360, -179.5, 1.0, 3, 10.5, 1.0),
                       [](GridShape& s) {
                           // These two lines replace the generated ones but must describe the same
                           // grid as the ShapeOf call, because the expected coordinates are
                           // computed from the shape.
                           s.longitudeLine =
                               "Longitudes: 360 bins centered on 179.5W to 179.5E(1.00 degree steps)";
                           // Both centres are north and no step is written: three bins from 10.5
                           // to 12.5 give a step of 1.
                           s.latitudeLine = "   Latitudes :   3 bins centered on 10.5 N   to 12.5 N";
                       })}),
    [](const auto& info) { return std::string(info.param.name); });

// On a regular file the three grid modes must give byte for byte what RunConversionPass gives,
// first without filters and then with bounds, dropped 999 values and a decimal comma.
TEST(DeclaredGrid, RegularTomsFileGivesThePassBytesInEveryMode) {
    const std::string bytes = examples::MakeGridText();
    MemorySink pass;
    ConversionProgress quiet;
    RunConversionPass(bytes, pass, ConversionBounds::WholeWorld(), {}, {}, quiet);
    for (const GridMode mode : {GridMode::Auto, GridMode::Toms, GridMode::Header}) {
        // Made anew for each mode, so the filters set further down do not leak into the next
        // unfiltered comparison.
        TableSettings settings;
        settings.grid = mode;
        EXPECT_EQ(TableOf(bytes, settings), pass.bytes) << static_cast<int>(mode);
        settings.boundsEnabled = true;
        settings.bounds = {-10, 10, -5, 5};
        settings.ignore999 = true;
        settings.decimalSeparator = ',';
        // The pass takes as separate flags and number format what the table conversion takes in
        // one TableSettings. Both must be set alike, or the comparison means nothing.
        ConversionFlags flags;
        flags.BoundsEnabled = true;
        flags.Ignore999 = true;
        NumberFormat comma;
        comma.decimalSeparator = ',';
        MemorySink filtered;
        RunConversionPass(bytes, filtered, settings.bounds, flags, comma, quiet);
        EXPECT_EQ(TableOf(bytes, settings), filtered.bytes) << static_cast<int>(mode);
    }
}

// A 360 x 4 grid whose text is changed before it is read: the cause must name the line.
struct DepartureCase {
    const char* name;
    // Takes the text by value and returns the changed copy, so a case can edit it freely.
    std::string (*change)(std::string);
    const char* cause;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const DepartureCase& c, std::ostream* os) {
    *os << c.name;
}

class Departure : public ::testing::TestWithParam<DepartureCase> {};

// Replaces the first occurrence only. The check is an EXPECT because an ASSERT cannot stand in a
// function that returns a value; if the text is not found, replace itself throws std::out_of_range
// and ends the test.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Damages a generated file, converts it and looks for the expected part of the message. Reaching
// FAIL means the damaged file was converted after all.
TEST_P(Departure, FailsNamingTheLine) {
    GridShape shape = examples::ShapeOf(360, -179.5, 1.0, 4, -1.5, 1.0);
    // LineStart finds lines by LF, and the edits measure columns from there.
    shape.lineEnd = "\n";
    const std::string bytes = GetParam().change(examples::MakeGridText(shape, CellCode));
    MemorySink sink;
    ConversionProgress quiet;
    try {
        ConvertGridBytes(bytes, sink, {}, quiet);
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().cause), std::string::npos) << error.what();
    }
    // The sink has to be closed even though the conversion ended in an exception.
    EXPECT_TRUE(sink.closed);
}

// Offset of the start of line `number` (1-based) of a text with LF line ends.
std::size_t LineStart(const std::string& text, int number) {
    std::size_t at = 0;
    for (int line = 1; line < number; ++line) {
        at = text.find('\n', at) + 1;
    }
    return at;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Departure,
    ::testing::Values(
        // Band 2 (latitude -0.5) ends on line 3 + 2 * 15 = 33.
        DepartureCase{"wrong_label", [](std::string t) { return Replace(t, "lat =   -0.5", "lat =   -1.5"); },
                      "line 33: the latitude label"},
        DepartureCase{"short_line", [](std::string t) { return t.erase(LineStart(t, 20) + 60, 16); },
                      "line 20 is short"},
        DepartureCase{"missing_lines", [](std::string t) { return t.substr(0, LineStart(t, 61)); },
                      "line 61 is missing"},
        DepartureCase{"text_after_full_line",
                      [](std::string t) { return t.insert(LineStart(t, 4) + 76, " 12"); },
                      "line 4: unexpected text"},
        DepartureCase{"broken_declaration", [](std::string t) { return Replace(t, "360 bins", "360 cells"); },
                      "line 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A regular 288 x 180 file whose declaration lines are damaged or wrong.
struct DamageCase {
    const char* name;
    std::string line2;
    std::string line3;
    const char* cause;  // empty: read by the TOMS rules, the warning naming this; else part of the refusal
    // Each case sets either this or the cause and leaves the other null; the test branches on
    // which one it is.
    const char* warning;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedDeclaration : public ::testing::TestWithParam<DamageCase> {};

// The window (the pass) and --grid auto read such a file by one rule: by the TOMS rules unless another
// grid is positively declared, which is read strictly and so refused; a grid that cannot be is refused.
TEST_P(DamagedDeclaration, TomsRulesUnlessAnotherGridIsDeclared) {
    const DamageCase& c = GetParam();
    // Keeps the default shape and swaps in just the two declaration lines, so the data below them
    // stay regular and the outcome depends on the declaration alone.
    GridShape shape;
    shape.longitudeLine = c.line2;
    shape.latitudeLine = c.line3;
    const std::string bytes = examples::MakeGridText(shape, CellCode);
    MemorySink pass;
    ConversionProgress quiet;
    TableSettings toms;
    // The reading that ignores the declaration, used as the reference: 288 * 180 = 51840 cells and
    // a header make the 51841 rows expected at the end.
    toms.grid = GridMode::Toms;
    // For a declaration that is merely damaged, the pass, the automatic choice and the TOMS rules
    // must give the same bytes, and the warning must say where the damage is.
    if (c.warning != nullptr) {
        RunConversionPass(bytes, pass, ConversionBounds::WholeWorld(), {}, {}, quiet);
        EXPECT_EQ(pass.bytes, TableOf(bytes, toms));
        EXPECT_EQ(TableOf(bytes, {}), pass.bytes);
        const GridChoice choice = ChooseGrid(bytes, GridMode::Auto);
        // The table was read without the declaration, which is what makes a warning necessary.
        EXPECT_FALSE(choice.byDeclaration);
        const std::string warning =
            choice.Warning({"--grid toms", "--grid header", "--product", "--date option", "--date"});
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        // The rest is for refused files and reads c.cause, which is null here.
        return;
    }
    for (const GridMode mode : {GridMode::Auto, GridMode::Header}) {
        TableSettings settings;
        settings.grid = mode;
        try {
            TableOf(bytes, settings);
            // Records the failure without leaving the test, so the other mode is still tried.
            ADD_FAILURE() << "converted in mode " << static_cast<int>(mode);
        } catch (const ConversionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
        }
    }
    // The pass has to refuse the same file; only an explicit choice of the TOMS rules still
    // converts it.
    EXPECT_THROW(RunConversionPass(bytes, pass, ConversionBounds::WholeWorld(), {}, {}, quiet),
                 ConversionError);
    // --grid toms still reads it as the window's rules would without a declaration.
    EXPECT_EQ(TableRows(TableOf(bytes, toms)).size(), 51841u);
}

const std::string kOmiLongitudes =
    " Longitudes:  360 bins centered on 179.5  W  to 179.5  E   (1.00 degree steps)  ";

// The outcome turns on what the lines still say. A damaged line that names no other grid leads to
// the TOMS rules and a warning, but a step of 0.25 in otherwise damaged wording is enough to point
// to another grid. The impossible ones follow from arithmetic: a cell reaches half a step past its
// centre, so 89.9 + 179.8 / 2 = 179.8 N and 0 + 500 / 2 = 250 N, both beyond the pole at 90.
INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedDeclaration,
    ::testing::Values(
        DamageCase{"digit_before_latitudes", kTomsLongitudes,
                   "1Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree steps)  ",
                   nullptr, "line 3, column 1"},
        DamageCase{"garbled_byte_in_the_step",
                   " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.2\x7f degree steps)  ",
                   kTomsLatitudes, nullptr, "line 2"},
        DamageCase{"stray_bytes_after_the_latitudes", kTomsLongitudes, kTomsLatitudes + "\x1a\x1a", nullptr,
                   "line 3, column"},
        DamageCase{"data_line_for_line_3", kTomsLongitudes,
                   " 234 235 236 237 238 239 240 241 242 243 244 245 246 247 248 249 250 251 252 253 254",
                   nullptr, "line 2 declares the longitudes, but line 3"},
        // Another grid positively declared: read strictly, and this file is not that grid.
        DamageCase{"omi_with_damaged_latitudes", kOmiLongitudes,
                   "1Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree steps)  ",
                   "cannot be read: line 3", nullptr},
        DamageCase{"other_step_on_a_damaged_line",
                   " Longitudes:  288 bins centred from 179.375 W to 179.375 E  (0.25 degree steps)",
                   kTomsLatitudes, "cannot be read: line 2", nullptr},
        // Grids that cannot be.
        DamageCase{"lines_swapped", kTomsLatitudes, kTomsLongitudes,
                   "line 2 declares the latitudes and line 3 the longitudes", nullptr},
        DamageCase{"latitudes_off_the_globe", kTomsLongitudes,
                   " Latitudes :  180 bins centered on  89.5   N to  268.5   N  (1.00 degree steps)  ",
                   "line 3: the centre 268.5 N lies off the globe", nullptr},
        DamageCase{
            "latitude_cells_past_the_poles", kTomsLongitudes,
            " Latitudes :  2 bins centered on  89.9 S to  89.9 N  (179.80 degree steps)",
            "line 3: 2 bins of 179.8 degrees centred from 89.9 S to 89.9 N reach 179.8 N, past the pole",
            nullptr},
        DamageCase{"one_latitude_bin_of_500_degrees", kTomsLongitudes,
                   " Latitudes :  1 bins centered on  0.0 N to  0.0 N  (500 degree steps)",
                   "line 3: 1 bin of 500 degrees centred from 0 N to 0 N reaches 250 N, past the pole",
                   nullptr},
        DamageCase{"longitudes_past_a_turn",
                   " Longitudes:  288 bins centered on 179.375 E to 538.125 E  (1.25 degree steps)  ",
                   kTomsLatitudes, "line 2: the centre 538.125 E lies off the globe", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Declaration, OffTheGlobeOrMoreThanOneTurn) {
    // From 0 to 360 degrees is one turn of the globe.
    EXPECT_EQ(ReadGridDeclaration(" Longitudes:  360 bins centered on 0.5 E to 359.5 E (1.00 degree steps)",
                                  kTomsLatitudes)
                  .status,
              DeclarationStatus::Declared);
    // 540 bins of 1 degree cover 540 degrees, one and a half turns, so some cells would lie on the
    // globe twice.
    const DeclarationReading twice = ReadGridDeclaration(
        " Longitudes:  540 bins centered on 179.5 W to 359.5 E (1.00 degree steps)", kTomsLatitudes);
    // Impossible is kept apart from Broken: the lines can be read, but the grid they describe
    // cannot exist.
    EXPECT_EQ(twice.status, DeclarationStatus::Impossible);
    EXPECT_NE(twice.problem.find("more than once"), std::string::npos) << twice.problem;
    // Cells that end at the poles, or past them by no more than the centres written may be off.
    for (const char* latitudes :
         {" Latitudes :  180 bins centered on  89.5 S to  89.5 N  (1.00 degree steps)",
          " Latitudes :  720 bins centered on  89.9 S to  89.9 N  (0.25 degree steps)",
          " Latitudes :  130 bins centered on  64.5 S to  64.5 N"}) {
        // In the second line the outer edge is 89.9 + 0.125 = 90.025, just past the pole. 720
        // cells of 0.25 degrees fill 180 degrees exactly, with centres at 89.875 that one decimal
        // rounds to 89.9, so the excess has to be tolerated.
        EXPECT_EQ(ReadGridDeclaration(kTomsLongitudes, latitudes).status, DeclarationStatus::Declared)
            << latitudes;
    }
}

TEST(DeclaredGrid, GridTomsWarnsOfTheGridDeclared) {
    GridShape shape = examples::ShapeOf(360, -179.5, 1.0, 4, -1.5, 1.0);
    // The mode is forced, so the declaration is not followed although it is intact; the choice
    // must remember it for the warning.
    const GridChoice choice = ChooseGrid(examples::MakeGridText(shape), GridMode::Toms);
    EXPECT_FALSE(choice.byDeclaration);
    // Made-up words for the options: finding one of them in the warning proves that the wording
    // comes from the caller and is not fixed in the grid code.
    const FrontEndTerms terms{"TOMS-CHOICE", "HEADER-CHOICE", "PRODUCT-CHOICE", "DATE-SOURCE", "DATE-CHOICE"};
    EXPECT_NE(choice.Warning(terms).find("declare the 360 x 4 grid, which TOMS-CHOICE reads as"),
              std::string::npos)
        << choice.Warning(terms);
    // A file that declares the very grid the TOMS rules assume gives no reason to warn.
    EXPECT_EQ(ChooseGrid(examples::MakeGridText(), GridMode::Toms).Warning(terms), "");
}

// Without a declaration, Header has nothing to read the grid from and must throw, while the
// automatic mode converts the same bytes like the pass.
TEST(DeclaredGrid, HeaderModeNeedsADeclaration) {
    GridShape shape;
    shape.longitudeLine = " no declaration here";
    shape.latitudeLine = " nor here";
    const std::string bytes = examples::MakeGridText(shape);
    TableSettings header;
    header.grid = GridMode::Header;
    EXPECT_THROW(TableOf(bytes, header), ConversionError);
    // Auto falls back to the window's rules, which read this regular file as the pass does.
    MemorySink pass;
    ConversionProgress quiet;
    RunConversionPass(bytes, pass, ConversionBounds::WholeWorld(), {}, {}, quiet);
    EXPECT_EQ(TableOf(bytes, {}), pass.bytes);
}

// Spreads five kinds of field along the diagonals. As 360 is a multiple of 5, each kind fills
// exactly a fifth of every band of 360 columns. The default branch cannot produce 0 or 999 by
// chance, since CellCode stays within 1 to 997.
std::string FillField(int i, int j) {
    switch ((i + j) % 5) {
        case 0:
            return "***";
        case 1:
            return "-5";
        case 2:
            return "0";
        case 3:
            return "999";
        default:
            return CellCode(i, j);
    }
}

// Follows 360 x 2 = 720 cells through the conversion, once with everything kept, once with three
// drop values and once with ignore999.
TEST(DropValues, OverflowNegativeAndFillFieldsKeptOrDroppedWithGapFreeIds) {
    const std::string bytes =
        examples::MakeGridText(examples::ShapeOf(360, -179.5, 1.0, 2, 0.5, 1.0), FillField);
    const std::vector<std::string> all = TableRows(TableOf(bytes, {}));
    ASSERT_EQ(all.size(), 721u);
    // The field's three characters are copied as they stand, with ".0" behind them, even where
    // they are not a number.
    EXPECT_EQ(all[1], "1\t-179.500\t0.500\t***.0");
    EXPECT_EQ(all[2], "2\t-178.500\t0.500\t -5.0");
    EXPECT_EQ(all[3], "3\t-177.500\t0.500\t  0.0");

    TableSettings settings;
    // Removes three of the five kinds and leaves -5 and the cell codes, 720 * 2 / 5 = 288 rows. "
    // 0" matches the field "  0" because blanks do not count.
    settings.drops = DropValues({"***", " 0", "999"});
    const std::vector<std::string> kept = TableRows(TableOf(bytes, settings));
    ASSERT_EQ(kept.size(), 1u + 720u * 2 / 5);
    // Cell (0, 0) holds "***" and is dropped, so its eastern neighbour, ID 2 in the full table,
    // now gets ID 1.
    EXPECT_EQ(kept[1], "1\t-178.500\t0.500\t -5.0");
    // IDs number the rows written, not the cells read, so they must run on without gaps after
    // drops.
    for (std::size_t id = 1; id < kept.size(); ++id) {
        EXPECT_EQ(kept[id].substr(0, kept[id].find('\t')), std::to_string(id));
    }
    // --ignore-999 keeps its meaning beside them.
    TableSettings ignore;
    // Touches only the 999 fields, one kind in five: 576 rows and the header remain, with "***"
    // and 0 among them.
    ignore.ignore999 = true;
    EXPECT_EQ(TableRows(TableOf(bytes, ignore)).size(), 1u + 720u * 4 / 5);
}

// Two settings that reach the same result by different names must give identical tables, IDs
// included.
TEST(DropValues, OnTheTomsRulesDroppingNineNineNineIsIgnore999) {
    const std::string bytes = examples::MakeGridText();
    TableSettings drop;
    drop.grid = GridMode::Toms;
    drop.drops = DropValues({"999"});
    TableSettings ignore;
    ignore.grid = GridMode::Toms;
    ignore.ignore999 = true;
    EXPECT_EQ(TableOf(bytes, drop), TableOf(bytes, ignore));
}

TEST(DropValues, BlanksAsidePerFieldOnly) {
    // Blanks are removed from the drop values as well as from the fields, even inside them: "- 5"
    // matches " -5".
    const DropValues drops({"0", "- 5"});
    EXPECT_TRUE(drops.Drops("  0"));
    EXPECT_TRUE(drops.Drops("0  "));
    EXPECT_TRUE(drops.Drops(" -5"));
    // Fields are compared as text, not as numbers, so "00" and "0.0" are not the drop value "0"
    // although they are equal in value.
    EXPECT_FALSE(drops.Drops(" 00"));
    EXPECT_FALSE(drops.Drops("0.0"));
    EXPECT_FALSE(DropValues({"0"}).Drops(""));
    EXPECT_TRUE(DropValues({""}).Drops("   "));
}

}  // namespace
}  // namespace varnolt::testing
