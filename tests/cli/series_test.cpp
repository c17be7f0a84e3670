// varnolt-convert --site: CSV series of places over many days, checked against values read from the
// generated grids by hand; the options of series runs; interruption.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grid_generator.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;
using examples::GridShape;

// The code of cell (i, j) of the 288 x 180 grid on day `day`: 200 + (i + 3 j + day) mod 300; the
// southernmost band is fill (0).
int Code(int i, int j, int day) {
    // Codes other than fill run from 200 to 499 and step by 1 per column and per day and by 3 per
    // band, so a row taken from a neighbouring cell or day shows. Code(287, 135, 1) is 200 + 693
    // mod 300 = 293.
    return j == 0 ? 0 : 200 + (i + 3 * j + day) % 300;
}

// Writes the grid of one day of March 2006. The day of the year is 59 + day, as January and
// February have 31 + 28 days: 1 March is day 60. The shape is a copy, so the caller's date line
// stays as it was.
void WriteDay(const fs::path& path, int day, GridShape shape = {}) {
    char line[96];
    std::snprintf(line, sizeof line, " Day: %d Mar %2d, 2006 EP/TOMS    OZONE    GEN:06.100 ", 59 + day, day);
    shape.dateLine = line;
    WriteBytes(
        path, examples::MakeGridText(shape, [day](int i, int j) { return std::to_string(Code(i, j, day)); }));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

TEST(SiteSeries, NearestAndBilinearAsReadByHand) {
    TempDir dir;
    for (const int day : {3, 1, 2}) {
        WriteDay(dir / ("d" + std::to_string(day) + ".ept"), day);
    }
    // The files are given as days 3, 1, 2, while the rows are expected by date and, within a date,
    // in the order of the --site options. The site without a name is called by its position,
    // site3.
    const std::vector<std::string> inputs = {"d3.ept", "d1.ept", "d2.ept"};
    std::vector<std::string> args = {
        "--site", "45.2,179.9,Date line", "--site", "-89.9,10,South pole", "--site", "52.1,4.9"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const ToolRun nearest = RunTool(args, dir.Path());
    ASSERT_EQ(nearest.status, 0) << nearest.err;
    EXPECT_NE(nearest.err.find("wrote 9 rows of 3 sites over 3 files"), std::string::npos) << nearest.err;

    // Column of longitude x: (x + 179.375) / 1.25; band of latitude y: y + 89.5.
    std::vector<std::string> expected = {"site,date,lat,lon,cell_lat,cell_lon,value,code"};
    for (int day = 1; day <= 3; ++day) {
        const std::string date = "2006-03-0" + std::to_string(day);
        // 179.9 is nearest to the last column (179.375), band 135 (45.5).
        expected.push_back("Date line," + date + ",45.2,179.9,45.5,179.375," +
                           std::to_string(Code(287, 135, day)) + "," + std::to_string(Code(287, 135, day)));
        // The southernmost band is fill: no value, code 0.
        expected.push_back("South pole," + date + ",-89.9,10,-89.5,10.625,,0");
        // 4.9 is nearest to column 147 (4.375), 52.1 to band 142 (52.5).
        expected.push_back("site3," + date + ",52.1,4.9,52.5,4.375," + std::to_string(Code(147, 142, day)) +
                           "," + std::to_string(Code(147, 142, day)));
    }
    EXPECT_EQ(Lines(nearest.out), expected);

    args.insert(args.begin(), {"--site-interp", "bilinear", "-o", "series.csv"});
    const ToolRun bilinear = RunTool(args, dir.Path());
    ASSERT_EQ(bilinear.status, 0) << bilinear.err;
    EXPECT_EQ(bilinear.out, "");
    const std::vector<std::string> rows = Lines(ReadBytes(dir / "series.csv"));
    // The header and 3 x 3 rows; the fatal check keeps the indexes below, up to 8, inside the
    // vector.
    ASSERT_EQ(rows.size(), 10u);
    for (int day = 1; day <= 3; ++day) {
        // 179.9 lies 0.525 degrees east of the last column's centre, 0.725 west of the first's (across the
        // date line): weights 0.58 and 0.42; 45.2 lies 0.7 of the way from band 134 (44.5) to 135.
        const double last = 0.3 * Code(287, 134, day) + 0.7 * Code(287, 135, day);
        const double first = 0.3 * Code(0, 134, day) + 0.7 * Code(0, 135, day);
        // On day 1 the last column gives 0.3 x 290 + 0.7 x 293 = 292.1, the first 0.3 x 303 + 0.7
        // x 306 = 305.1, and so the value is 297.56.
        const double value = 0.58 * last + 0.42 * first;
        // Row 0 is the header and a day has three rows, so the first site is in rows 1, 4 and 7,
        // the second in rows 2, 5 and 8.
        const std::string row = rows[static_cast<std::size_t>(3 * (day - 1) + 1)];
        const std::string prefix = "Date line,2006-03-0" + std::to_string(day) + ",45.2,179.9,45.5,179.375,";
        ASSERT_EQ(row.substr(0, prefix.size()), prefix) << row;
        const std::string rest = row.substr(prefix.size());
        EXPECT_NEAR(std::stod(rest.substr(0, rest.find(','))), value, 1e-6) << row;
        // Interpolation changes the value column; the code is still that of the nearest cell, as
        // are cell_lat and cell_lon.
        EXPECT_EQ(rest.substr(rest.find(',') + 1), std::to_string(Code(287, 135, day))) << row;
        // At the pole the fill band takes part: no value.
        EXPECT_EQ(rows[static_cast<std::size_t>(3 * (day - 1) + 2)],
                  "South pole,2006-03-0" + std::to_string(day) + ",-89.9,10,-89.5,10.625,,0");
    }
    // North of the northernmost band's centre only that band counts.
    const ToolRun pole = RunTool({"--site", "89.9,0", "--site-interp", "bilinear", "d1.ept"}, dir.Path());
    ASSERT_EQ(pole.status, 0) << pole.err;
    // Longitude 0 lies midway between columns 143 (-0.625) and 144 (0.625), hence equal weights:
    // (281 + 282) / 2 = 281.5. For the cell and code columns the tie goes to the eastern cell.
    const double northPole = 0.5 * Code(143, 179, 1) + 0.5 * Code(144, 179, 1);
    EXPECT_EQ(Lines(pole.out).at(1), "site1,2006-03-01,89.9,0,89.5,0.625," + Number(northPole) + "," +
                                         std::to_string(Code(144, 179, 1)));
}

TEST(SiteSeries, OutsideTheGridRefused) {
    TempDir dir;
    GridShape erythemal;  // 288 x 130, 64.5 S to 64.5 N
    erythemal.latitudes = 130;
    erythemal.southCentre = -64.5;
    WriteDay(dir / "n7.ept", 1, erythemal);
    const ToolRun run = RunTool({"--site", "70,19,Tromso", "n7.ept"}, dir.Path());
    EXPECT_EQ(run.status, 2) << run.err;
    // The limits in the message are the edges of the outer bands, half a degree beyond their
    // centres at 64.5.
    EXPECT_NE(
        run.err.find("the site 'Tromso' (70, 19) lies outside the grid, which covers latitudes -65 to 65"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("'n7.ept'"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // 64.9 lies beyond the last centre but inside the last band, so it is accepted and gives the
    // header and one row.
    const ToolRun inside = RunTool({"--site", "64.9,19", "n7.ept"}, dir.Path());
    EXPECT_EQ(inside.status, 0) << inside.err;
    EXPECT_EQ(Lines(inside.out).size(), 2u);
}

TEST(SiteSeries, LongitudesFrom0To360) {
    TempDir dir;
    WriteDay(dir / "d1.ept", 1);
    // 190.1 is -169.9: nearest to column 8 (-169.375), written from 0 to 360 like the site; --lon-0-360
    // writes every cell so.
    const std::string code = std::to_string(Code(8, 135, 1));
    // Both sites are the same place: (-169.9 + 179.375) / 1.25 = 7.58, nearest to column 8, whose
    // code is 200 + 414 mod 300 = 314. Each row keeps the site's longitude as it was given.
    const ToolRun run =
        RunTool({"--site", "45.2,190.1,East", "--site", "45.2,-169.9,West", "d1.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"site,date,lat,lon,cell_lat,cell_lon,value,code",
                                        "East,2006-03-01,45.2,190.1,45.5,190.625," + code + "," + code,
                                        "West,2006-03-01,45.2,-169.9,45.5,-169.375," + code + "," + code}));
    const ToolRun east = RunTool({"--lon-0-360", "--site", "45.2,-169.9,West", "d1.ept"}, dir.Path());
    ASSERT_EQ(east.status, 0) << east.err;
    EXPECT_EQ(Lines(east.out).at(1), "West,2006-03-01,45.2,-169.9,45.5,190.625," + code + "," + code);
}

TEST(SiteSeries, DuplicateDatesRefused) {
    TempDir dir;
    WriteDay(dir / "a.ept", 1);
    WriteDay(dir / "b.ept", 1);
    // Two files of one day would give two rows for the same site and date, so the run must end
    // with status 2, name both files and leave no output.
    const ToolRun run = RunTool({"--site", "0,0", "-o", "s.csv", "a.ept", "b.ept"}, dir.Path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("'a.ept' and 'b.ept' have the same date, 2006-03-01"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "s.csv"));
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// hold just letters, digits and underscores; the message is a part of the expected error text.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase; without it a failing case would be printed as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SeriesUsage, RefusedBeforeAnythingIsRead) {
    TempDir dir;
    std::vector<std::string> args = GetParam().args;
    // This input is never made: a tool that opened its inputs before checking the options would
    // complain of the file and not give the expected message.
    args.push_back("missing.ept");
    const ToolRun run = RunTool(args, dir.Path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesUsage,
    ::testing::Values(
        UsageCase{"interp_without_site", {"--site-interp", "bilinear"}, "--site-interp goes with --site"},
        UsageCase{"unknown_interp", {"--site", "1,2", "--site-interp", "cubic"}, "'cubic'"},
        UsageCase{"cube_and_site", {"--site", "1,2", "--cube", "x.nc"}, "exclude each other"},
        UsageCase{"site_latitude", {"--site", "95,2"}, "'95' is not a latitude"},
        UsageCase{"site_longitude", {"--site", "5,360.5"}, "'360.5' is not a longitude from -180 to 360"},
        UsageCase{"site_text", {"--site", "Paris"}, "'Paris' is not LAT,LON[,NAME]"},
        UsageCase{"site_and_box", {"--site", "1,2", "--west", "0"}, "do not go with --site"},
        UsageCase{"cube_and_decode", {"--cube", "x.nc", "--decode"}, "--decode shapes tables"},
        UsageCase{"cube_and_output", {"--cube", "x.nc", "-o", "y"}, "--output does not go"},
        UsageCase{"cube_to_standard_output", {"--cube", "-"}, "cannot go to standard output"},
        UsageCase{"site_and_output_dir", {"--site", "1,2", "-d", "out"}, "--output-dir shapes"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A signal of POSIX (see batch_test.cpp).
TEST(SiteSeries, InterruptedLeavesNoFile) {
    TempDir dir;
    GridShape shape;
    // This date line holds no date and the links below share one content, so the days have to come
    // from the link names.
    shape.dateLine = " EP/TOMS    OZONE ";
    WriteBytes(dir / "grid.src",
               examples::MakeGridText(shape, [](int i, int j) { return std::to_string(Code(i, j, 0)); }));
    std::vector<std::string> args = {"--site", "10,10", "-o", "series.csv"};
    // Thousands of inputs keep the run busy while the signal is on its way; a run that had already
    // finished would not end with 130.
    for (const std::string& name : DatedLinks(dir.Path(), dir / "grid.src", 3000)) {
        args.push_back(name);
    }
    ToolProcess tool(args, dir.Path(), dir.Path());
    // The temporary file shows that the series has begun; a signal sent earlier could end the tool
    // before there was anything to clean up.
    ASSERT_TRUE(WaitForName(dir.Path(), ".series.csv.")) << "the series was not started";
    tool.Signal(SIGINT);
    const ToolRun run = tool.Wait();
    // 128 + 2, the number of SIGINT. Wait also gives 130 for a child killed by that signal, so it
    // is the message below that shows the tool handled it and ended by itself.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted: no series written"), std::string::npos) << run.err;
    for (const std::string& name : Listing(dir.Path())) {
        EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
        EXPECT_NE(name, "series.csv");
    }
}
#endif

}  // namespace
}  // namespace varnolt::cli::testing
