#include "grid_walk.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "grid_generator.h"
#include "grid_lines.h"

namespace varnolt {
namespace {

struct Cell {
    double lon;
    double lat;
    std::string value;
};

std::vector<Cell> Walk(const std::vector<std::string>& lines, GridWalk& walk) {
    std::vector<Cell> cells;
    for (const std::string& line : lines) {
        walk.ReadLine(line, [&](double lon, double lat, std::string_view field, int) {
            cells.push_back({lon, lat, CellValueText(field)});
        });
    }
    return cells;
}

std::vector<Cell> Walk(const std::vector<std::string>& lines) {
    GridWalk walk;
    return Walk(lines, walk);
}

struct KindCase {
    std::size_t length;
    bool leadingBlank;
    std::size_t cells;
    bool endsBand;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.length << (c.leadingBlank ? "_chars_leading_blank" : "_chars");
}

class LineKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(LineKindTest, LengthDecidesCellsAndBandEnd) {
    const KindCase& c = GetParam();
    std::string line(c.length, '7');
    if (c.leadingBlank && !line.empty()) {
        line[0] = ' ';
    }
    GridWalk walk;
    const std::vector<Cell> cells = Walk({line}, walk);
    EXPECT_EQ(cells.size(), c.cells);
    EXPECT_EQ(walk.latitude, c.endsBand ? -88.5 : -89.5);
    EXPECT_EQ(walk.longitude, c.endsBand || c.cells == 0 ? -180.625 : -180.625 + 1.25 * c.cells);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LineKindTest,
                         ::testing::Values(KindCase{0, false, 13, true}, KindCase{59, true, 13, true},
                                           KindCase{60, true, 0, false}, KindCase{60, false, 0, false},
                                           KindCase{61, true, 25, false}, KindCase{76, true, 25, false},
                                           KindCase{75, false, 25, false}, KindCase{400, true, 25, false}));

TEST(FieldTest, OriginAndShortFields) {
    // A line starting with a blank reads from its second character, any other from its first.
    const std::string blank = " 263 12  0999";
    EXPECT_EQ(FieldOrigin(blank), 1u);
    EXPECT_EQ(Field(blank, 1, 0), "263");
    EXPECT_EQ(Field(blank, 1, 1), " 12");
    EXPECT_EQ(Field(blank, 1, 2), "  0");
    EXPECT_EQ(Field(blank, 1, 3), "999");
    EXPECT_EQ(Field(blank, 1, 4), "");
    const std::string digits = "1234567";
    EXPECT_EQ(FieldOrigin(digits), 0u);
    EXPECT_EQ(Field(digits, 0, 2), "7");
    EXPECT_EQ(FieldOrigin(""), 0u);
}

TEST(FieldTest, ValueTextAddsPointZeroOnlyWithoutAPoint) {
    EXPECT_EQ(CellValueText("263"), "263.0");
    EXPECT_EQ(CellValueText(" 12"), " 12.0");
    EXPECT_EQ(CellValueText("  0"), "  0.0");
    EXPECT_EQ(CellValueText(""), ".0");
    EXPECT_EQ(CellValueText("1.5"), "1.5");
    EXPECT_EQ(CellValueText("."), ".");
    EXPECT_EQ(CellValueText("999"), "999.0");
}

TEST(WalkTest, FullLineOfSeventyFiveDigitsGivesItsFieldsExactly) {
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

TEST(WalkTest, ShortFullLineGivesShortAndEmptyFields) {
    // 61 characters: a blank and 20 fields, the last of them "2 5"; fields 21 to 25 are empty.
    const std::string sixtyOne = " " + std::string(57, '1') + "2 5";
    ASSERT_EQ(sixtyOne.size(), 61u);
    const std::vector<Cell> cells = Walk({sixtyOne});
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(cells[19].value, "2 5.0");
    EXPECT_EQ(cells[19].value.size(), 5u);
    EXPECT_EQ(cells[20].value, ".0");
    EXPECT_EQ(cells[24].value, ".0");
}

TEST(WalkTest, ClosingLineCellsShareTheBandLatitude) {
    const std::vector<Cell> cells = Walk({" " + std::string(75, '1'), " 1 2 3", " 4"});
    ASSERT_EQ(cells.size(), 25u + 13u + 13u);
    EXPECT_EQ(cells[37].lat, -89.5);
    EXPECT_EQ(cells[37].lon, -179.375 + 37 * 1.25);
    EXPECT_EQ(cells[38].lat, -88.5);
    EXPECT_EQ(cells[38].lon, -179.375);
}

TEST(WalkTest, BandOfTwelveFullLinesRunsPastTheDateLine) {
    std::vector<std::string> lines(12, " " + std::string(75, '1'));
    lines.push_back(" 1");
    lines.push_back(" 2");
    const std::vector<Cell> cells = Walk(lines);
    ASSERT_EQ(cells.size(), 313u + 13u);
    EXPECT_EQ(cells[312].lon, 210.625);
    EXPECT_EQ(cells[312].lat, -89.5);
    EXPECT_EQ(cells[313].lon, -179.375);
    EXPECT_EQ(cells[313].lat, -88.5);
}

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
    for (std::size_t n : {0u, 287u, 288u, 30000u, 51839u}) {
        const int i = static_cast<int>(n % 288);
        const int j = static_cast<int>(n / 288);
        std::string expected = examples::ReflectivityField(i, j, shape);
        expected.insert(0, 3 - expected.size(), ' ');
        EXPECT_EQ(cells[n].value, expected) << "cell " << n;
    }
}

}  // namespace
}  // namespace varnolt
