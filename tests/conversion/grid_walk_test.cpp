/*
 * Checks the walk over the text of a grid: how many cells a line gives, where they lie and which
 * lines are refused. A GridWalk carries its position from line to line, so lines go through one
 * walk in file order; ReadLine hands the cells to a callback, and the Walk helpers collect them.
 * WalkTomsGrid drives such a walk over a whole text and passes each line to a visitor, which calls
 * ReadLine itself. The later tests damage a generated grid and expect a ConversionError before the
 * line at fault is read.
 */
#include "grid/grid_walk.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ostream>

#include <string>
#include <vector>

#include "grid/grid_lines.h"
#include "grid_generator.h"

namespace varnolt {
namespace {

struct Cell {
    double lon;
    double lat;
    // Owns its characters, since the field handed to the callback is only a view. Walk stores the
    // text with its point added, the whole-grid test the bare three characters.
    std::string value;
};

// Takes the walk from the caller, so that a test can look at its latitude and longitude after the
// last line.
std::vector<Cell> Walk(const std::vector<std::string>& lines, GridWalk& walk) {
    std::vector<Cell> cells;
    for (const std::string& line : lines) {
        walk.ReadLine(line, [&](double lon, double lat, std::string_view field, int) {
            cells.push_back({lon, lat, CellValueText(field)});
        });
    }
    return cells;
}

// Starts a new walk at the first band, for tests that need only the cells.
std::vector<Cell> Walk(const std::vector<std::string>& lines) {
    GridWalk walk;
    return Walk(lines, walk);
}

// One line built from a length and what its walk must give. The length leaves out the trailing
// blanks: 55 with 5 blanks is a line of 60 characters that must still count as 55.
struct KindCase {
    std::size_t length;
    bool leadingBlank;
    std::size_t cells;
    bool endsBand;
    std::string trailing = {};  // blanks after the line's characters
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.length << (c.leadingBlank ? "_chars_leading_blank" : "_chars");
    if (!c.trailing.empty()) {
        *os << "_and_" << c.trailing.size() << "_trailing_blanks";
    }
}

class LineKindTest : public ::testing::TestWithParam<KindCase> {};

// The length without trailing blanks decides.
TEST_P(LineKindTest, LengthDecidesCellsAndBandEnd) {
    const KindCase& c = GetParam();
    std::string line(c.length, '7');
    // An empty line has no first character to replace. The blank takes the place of a digit, so
    // the length stays as the case gives it.
    if (c.leadingBlank && !line.empty()) {
        line[0] = ' ';
    }
    line += c.trailing;
    GridWalk walk;
    const std::vector<Cell> cells = Walk({line}, walk);
    EXPECT_EQ(cells.size(), c.cells);
    // Exact comparison works because halves and multiples of 1.25 have exact values in a double. A
    // band end moves one degree north, from -89.5 to -88.5.
    EXPECT_EQ(walk.latitude, c.endsBand ? -88.5 : -89.5);
    // The longitude stands on the last cell read, so before the first one it is a step west of
    // -179.375. After 25 cells it is -180.625 + 31.25 = -149.375; a band end puts it back to
    // -180.625.
    EXPECT_EQ(walk.longitude, c.endsBand || c.cells == 0 ? -180.625 : -180.625 + 1.25 * c.cells);
}

// The lengths lie around the limit of 60: up to 59 characters close a band with 13 cells, exactly
// 60 give none, and from 61 on there are 25, even at 400. The cases with trailing characters
// repeat this with blanks that would otherwise carry the line over the limit; the one with tabs
// shows that these count as blanks too.
INSTANTIATE_TEST_SUITE_P(Lengths, LineKindTest,
                         ::testing::Values(KindCase{0, false, 13, true}, KindCase{59, true, 13, true},
                                           KindCase{60, true, 0, false}, KindCase{60, false, 0, false},
                                           KindCase{61, true, 25, false}, KindCase{76, true, 25, false},
                                           KindCase{75, false, 25, false}, KindCase{400, true, 25, false},
                                           KindCase{55, true, 13, true, std::string(5, ' ')},
                                           KindCase{40, true, 13, true, std::string(40, ' ')},
                                           KindCase{59, true, 13, true, " \t \t"},
                                           KindCase{0, false, 13, true, std::string(80, ' ')},
                                           KindCase{60, true, 0, false, std::string(20, ' ')},
                                           KindCase{61, true, 25, false, std::string(19, ' ')}));

TEST(FieldTest, OriginAndShortFields) {
    // A line starting with a blank reads from its second character, any other from its first.
    const std::string blank = " 263 12  0999";
    EXPECT_EQ(FieldOrigin(blank), 1u);
    EXPECT_EQ(Field(blank, 1, 0), "263");
    // Fields are three characters wide and keep their inner blanks: field 1 starts at 1 + 3 * 1 =
    // 4.
    EXPECT_EQ(Field(blank, 1, 1), " 12");
    EXPECT_EQ(Field(blank, 1, 2), "  0");
    EXPECT_EQ(Field(blank, 1, 3), "999");
    // Field 4 would start at 13, the length of the line, and comes back empty instead of failing.
    EXPECT_EQ(Field(blank, 1, 4), "");
    const std::string digits = "1234567";
    EXPECT_EQ(FieldOrigin(digits), 0u);
    // Field 2 starts at 6, where one character is left: a field cut by the end of the line is
    // returned short.
    EXPECT_EQ(Field(digits, 0, 2), "7");
    EXPECT_EQ(FieldOrigin(""), 0u);
}

TEST(FieldTest, ValueTextAddsPointZeroOnlyWithoutAPoint) {
    EXPECT_EQ(CellValueText("263"), "263.0");
    EXPECT_EQ(CellValueText(" 12"), " 12.0");
    EXPECT_EQ(CellValueText("  0"), "  0.0");
    // A cell without characters still gets the suffix, so a short line gives cells with the text
    // \".0\".
    EXPECT_EQ(CellValueText(""), ".0");
    EXPECT_EQ(CellValueText("1.5"), "1.5");
    EXPECT_EQ(CellValueText("."), ".");
    EXPECT_EQ(CellValueText("999"), "999.0");
}

TEST(WalkTest, FullLineOfSeventyFiveDigitsGivesItsFieldsExactly) {
    // Without a leading blank the 75 digits fill the 25 fields from the first character on. The
    // numbers 100 to 124 differ, so a shift by one character would show.
    std::string line;
    for (int k = 0; k < 25; ++k) {
        line += std::to_string(100 + k);
    }
    const std::vector<Cell> cells = Walk({line});
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(cells[0].value, "100.0");
    EXPECT_EQ(cells[24].value, "124.0");
    EXPECT_EQ(cells[24].lon, -179.375 + 24 * 1.25);
}

TEST(WalkTest, ClosingLineCellsShareTheBandLatitude) {
    // The third line has one field with a character, yet gives 13 cells: the count comes from the
    // kind of line, not from what it holds.
    const std::vector<Cell> cells = Walk({" " + std::string(75, '1'), " " + std::string(39, '2'), " 4"});
    ASSERT_EQ(cells.size(), 25u + 13u + 13u);
    // Cell 37 is the last of the closing line (25 + 13 - 1). The band may end only after it, or it
    // would get -88.5.
    EXPECT_EQ(cells[37].lat, -89.5);
    EXPECT_EQ(cells[37].lon, -179.375 + 37 * 1.25);
    EXPECT_EQ(cells[38].lat, -88.5);
    EXPECT_EQ(cells[38].lon, -179.375);
}

struct FaultCase {
    // Also the name of the generated test, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    int cellInBand;  // where the walk stands in its band
    std::string line;
    LineFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LineFaultTest, OnlyLinesThatKeepTheBandWholeFit) {
    const FaultCase& c = GetParam();
    GridWalk walk;
    // Sets the position directly, so that one line can be judged anywhere in a band without
    // reading those before it: 250 is after ten full lines, 275 after eleven.
    walk.cellInBand = c.cellInBand;
    EXPECT_EQ(walk.FaultOf(c.line), c.fault);
}

const std::string kFull = " " + std::string(75, '1');
// 40 characters of cells and 15 of latitude text make 55, which is below 60 and so a closing line.
const std::string kClosing = " " + std::string(39, '2') + "   lat =  -89.5";

INSTANTIATE_TEST_SUITE_P(
    Lines, LineFaultTest,
    ::testing::Values(
        FaultCase{"full_line", 0, kFull, LineFault::None},
        FaultCase{"last_full_line", 250, kFull, LineFault::None},
        FaultCase{"closing_line", 275, kClosing, LineFault::None},
        FaultCase{"seventy_five_digits", 0, std::string(75, '3'), LineFault::None},
        FaultCase{"tab_for_the_blank", 0, "\t" + std::string(75, '1'), LineFault::None},
        FaultCase{"text_after_a_full_line", 0, kFull + " more", LineFault::None},
        FaultCase{"sixty_characters", 0, std::string(60, '1'), LineFault::NoCells},
        FaultCase{"twelfth_full_line", 275, kFull, LineFault::BandTooLong},
        FaultCase{"empty_line", 25, "", LineFault::BandTooShort},
        FaultCase{"closing_line_early", 250, kClosing, LineFault::BandTooShort},
        FaultCase{"full_line_of_61", 0, " " + std::string(60, '1'), LineFault::CellsMissing},
        FaultCase{"full_line_of_75_after_a_blank", 0, " " + std::string(74, '1'), LineFault::CellsMissing},
        FaultCase{"closing_line_of_39_after_a_blank", 275, " " + std::string(38, '2'),
                  LineFault::CellsMissing},
        // Trailing blanks decide nothing: a closing line padded to 80 columns is one.
        FaultCase{"closing_line_padded_to_80", 275, kClosing + std::string(25, ' '), LineFault::None},
        FaultCase{"closing_line_padded_to_80_early", 250, kClosing + std::string(25, ' '),
                  LineFault::BandTooShort},
        FaultCase{"full_line_blank_after_13_values", 0, kFull.substr(0, 40) + std::string(36, ' '),
                  LineFault::BandTooShort},
        FaultCase{"sixty_characters_and_blanks", 0, std::string(60, '1') + "    ", LineFault::NoCells}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WalkTest, RegularGridCoversTheWorldCellCentres) {
    const std::string text = examples::MakeGridText();
    std::vector<Cell> cells;
    EXPECT_EQ(WalkTomsGrid(text,
                           [&](std::size_t, std::string_view line, GridWalk& walk) {
                               walk.ReadLine(line, [&](double lon, double lat, std::string_view field, int) {
                                   cells.push_back({lon, lat, std::string(field)});
                               });
                           }),
              kGridLineCount);
    ASSERT_EQ(cells.size(), 51840u);
    EXPECT_EQ(cells[0].lon, -179.375);
    EXPECT_EQ(cells[0].lat, -89.5);
    EXPECT_EQ(cells[288].lon, -179.375);
    EXPECT_EQ(cells[288].lat, -88.5);
    EXPECT_EQ(cells.back().lon, 179.375);
    EXPECT_EQ(cells.back().lat, 89.5);
    // Every cell got the field the generator wrote for it.
    const examples::GridShape shape;
    // Both sides of the first band change, one cell inside and the last cell. Cell 30000 is column
    // 48 of band 104, counted from 0.
    for (std::size_t n : {0u, 287u, 288u, 30000u, 51839u}) {
        const int i = static_cast<int>(n % 288);
        const int j = static_cast<int>(n / 288);
        std::string expected = examples::ReflectivityField(i, j, shape);
        // The field is right-aligned in three characters. The subtraction is unsigned, so the
        // generator's text must not be longer than that.
        expected.insert(0, 3 - expected.size(), ' ');
        EXPECT_EQ(cells[n].value, expected) << "cell " << n;
    }
}

}  // namespace
}  // namespace varnolt

namespace varnolt {
namespace {

// ---- files that would not give the whole grid

class DamagedWalk : public ::testing::TestWithParam<examples::DamagedGrid> {};

TEST_P(DamagedWalk, StopsBeforeTheFirstLineAtFaultAndNamesIt) {
    const examples::DamagedGrid& c = GetParam();
    const std::string text = c.damage(examples::MakeGridText());
    std::size_t lastRead = 0;
    const auto walk = [&] {
        return WalkTomsGrid(text, [&](std::size_t index, std::string_view line, GridWalk& walk) {
            walk.ReadLine(line, [&](double lon, double lat, std::string_view field, int) {
                // These assertions leave only the inner callback; the walk goes on, and the test
                // is still marked as failed.
                ASSERT_LT(std::abs(lon), 180.0);
                ASSERT_LT(std::abs(lat), 90.0);
                ASSERT_EQ(field.size(), 3u);
            });
            lastRead = index;
        });
    };
    // Zero marks damage that this walk does not notice: the text must be read to its end.
    if (c.tomsLine == 0) {
        EXPECT_EQ(walk(), kGridLineCount) << "the TOMS rules do not read lines 2 and 3";
        return;
    }
    try {
        walk();
        FAIL() << "the damaged file was read whole";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Cause().line, c.tomsLine) << error.what();
        const std::string named = "line " + std::to_string(c.tomsLine);
        EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        // The expected words belong to the line the case names, so they are looked for only if
        // this walk stops at that same line.
        if (c.names != nullptr && c.line == c.tomsLine) {
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(lastRead, c.tomsLine > 4 ? c.tomsLine - 2 : 0u)
        << "every line before the fault is read, none after";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedWalk, ::testing::ValuesIn(examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedWalk, WordsWhatTheLineHolds) {
    // Returns the message for the damage of that name. An unknown name and a walk without an error
    // both give \"no failure\". Both returns build a std::string, since the lambda's type is
    // deduced from them.
    const auto failure = [](const char* name) {
        for (const examples::DamagedGrid& c : examples::DamagedGrids()) {
            if (std::string(c.name) == name) {
                try {
                    WalkTomsGrid(c.damage(examples::MakeGridText()),
                                 [](std::size_t, std::string_view line, GridWalk& walk) {
                                     walk.ReadLine(line, [](double, double, std::string_view, int) {});
                                 });
                } catch (const ConversionError& error) {
                    return std::string(error.what());
                }
            }
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure("cut_last_line"), "the file ends inside line 2163: 8 cells of band 180 are missing");
    EXPECT_EQ(failure("blank_line_inside"),
              "line 104 holds 0 characters, a closing line, which would end band 9 with 113 cells; a band of "
              "the 288 x 180 grid has 288");
    EXPECT_EQ(
        failure("long_band"),
        "line 15 holds 76 characters, a line of 25 cells, where band 1 has its 275 and needs its closing "
        "line of 13");
    EXPECT_EQ(
        failure("sixty_character_line"),
        "line 41 holds 60 characters, a length that gives no cell, inside band 4; a band of the 288 x 180 "
        "grid is 11 lines of 25 cells and a closing line of 13");
    // 61 characters are a blank and 20 fields, which leaves 5 of the 25 cells missing.
    EXPECT_EQ(failure("short_full_line"),
              "line 8 holds 61 characters, where its 25 cells need 76: 5 cells of band 1 are missing");
}

TEST(DamagedWalk, AFileTooShortFailsAsSuchWhereverItsLinesDepart) {
    // 2000 empty lines: at fault from line 4, and too few for a grid.
    try {
        WalkTomsGrid(std::string(2000, '\n'), [](std::size_t, std::string_view line, GridWalk& walk) {
            walk.ReadLine(line, [](double, double, std::string_view, int) {});
        });
        FAIL() << "no failure";
    } catch (const ConversionError& error) {
        // Each newline ends a line, and the last one does not open another: the count is 2000, not
        // 2001.
        EXPECT_EQ(std::string(error.what()), "input has 2000 lines; a grid needs 2163");
    }
}

}  // namespace
}  // namespace varnolt
