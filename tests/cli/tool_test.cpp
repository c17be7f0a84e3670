// The built varnolt-convert, run as a user runs it: tables, exit statuses, refusals, atomic output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion_pass.h"
#include "grid_generator.h"
#include "option_text.h"
#include "options.h"
#include "tool_process.h"
#include "varnolt_version.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

// The table the window's pass writes for `input` with these settings.
std::string PassTable(const fs::path& input, const ConversionBounds& bounds, const ConversionFlags& flags,
                      char separator) {
    const fs::path output = input.string() + ".pass";
    NumberFormat format;
    format.decimalSeparator = separator;
    ConversionProgress quiet;
    RunConversionPass(input.string(), output.string(), bounds, flags, format, quiet);
    std::string bytes = ReadBytes(output);
    fs::remove(output);
    return bytes;
}

std::size_t Rows(const std::string& table) {
    return static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')) - 1;
}

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    ConversionBounds bounds;
    bool boundsEnabled;
    bool ignore999;
    char separator;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class TableMatchesPass : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TableMatchesPass, ByteForByte) {
    const OptionCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    std::vector<std::string> args = c.args;
    args.push_back("day001.epr");
    const ToolRun run = RunTool(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    ConversionFlags flags;
    flags.BoundsEnabled = c.boundsEnabled;
    flags.Ignore999 = c.ignore999;
    EXPECT_EQ(ReadBytes(dir / "day001.txt"), PassTable(dir / "day001.epr", c.bounds, flags, c.separator));
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "day001.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, TableMatchesPass,
    ::testing::Values(OptionCase{"plain", {}, {}, false, false, '.'},
                      // A negative bound as its own word, and the box of 160 cells.
                      OptionCase{"box",
                                 {"--west", "-10", "--east", "10", "--south", "-5", "--north", "5"},
                                 {-10, 10, -5, 5},
                                 true,
                                 false,
                                 '.'},
                      // One bound switches the box on; the others keep the whole world.
                      OptionCase{"north only", {"--south=80"}, {-180, 180, 80, 90}, true, false, '.'},
                      OptionCase{"ignore 999", {"--ignore-999"}, {}, false, true, '.'},
                      OptionCase{"comma", {"--decimal-separator", ","}, {}, false, false, ','},
                      OptionCase{"all",
                                 {"--ignore-999", "--west", "0", "--south", "-90", "--north", "-80"},
                                 {0, 180, -90, -80},
                                 true,
                                 true,
                                 '.'},
                      // The declared grid of a regular file is the window's grid: every mode writes the
                      // pass's bytes.
                      OptionCase{"grid toms", {"--grid", "toms"}, {}, false, false, '.'},
                      OptionCase{"grid header", {"--grid=header", "--ignore-999"}, {}, false, true, '.'},
                      OptionCase{"drop 999", {"--drop-value", "999"}, {}, false, true, '.'},
                      OptionCase{
                          "toms drop 999", {"--drop-value", "999", "--grid", "toms"}, {}, false, true, '.'}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The derived table name is cut by characters, as the windows cut it (DerivedTableName): "jour.\u00e9pr"
// gives "jour.txt", never a name ending in half of "\u00e9".
TEST(DerivedName, NonAsciiNameAsTheWindowsDeriveIt) {
    TempDir dir;
    const std::string input = "jour.\xC3\xA9pr";
    WriteBytes(dir / input, RegularGrid());
    const ToolRun run = RunTool({input}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"jour.txt", input}));
}

// The grid modes are the lower-case words every front end takes; a date is refused in the words every
// front end uses.
TEST(Tool, GridModeAndDateRefusals) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const ToolRun capitals = RunTool({"--grid", "TOMS", "day001.epr"}, dir.Path());
    EXPECT_EQ(capitals.status, 2);
    EXPECT_NE(capitals.err.find("--grid: 'TOMS' is none of auto, toms and header"), std::string::npos)
        << capitals.err;
    const ToolRun date = RunTool({"--date", "1993-02-30", "day001.epr"}, dir.Path());
    EXPECT_EQ(date.status, 2);
    EXPECT_NE(date.err.find("--date: '1993-02-30' is not a day YYYY-MM-DD or a month YYYY-MM of the years "
                            "1900 to 2199"),
              std::string::npos)
        << date.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day001.epr"});
}

TEST(Tool, RegularFileGivesEveryCellAndTheBoxItsCells) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    ASSERT_EQ(RunTool({"day001.epr", "-o", "all.txt"}, dir.Path()).status, 0);
    const std::string all = ReadBytes(dir / "all.txt");
    EXPECT_EQ(Rows(all), 51840u);
    EXPECT_EQ(all.substr(0, all.find('\n', 20) + 1),
              "ID\tLon\tLat\tValue\r\n1\t-179.375\t-89.500\t 22.0\r\n");
    const ToolRun box = RunTool(
        {"--west", "-10", "--east", "10", "--south", "-5", "--north", "5", "-o", "box.txt", "day001.epr"},
        dir.Path());
    ASSERT_EQ(box.status, 0) << box.err;
    EXPECT_EQ(Rows(ReadBytes(dir / "box.txt")), 160u);
}

// The rows of a table (without the header) split into their four columns.
struct Row {
    std::string id, lon, lat, value;
};

std::vector<Row> ColumnsOfRows(const std::string& table) {
    std::vector<Row> rows;
    std::size_t at = table.find("\r\n") + 2;
    while (at < table.size()) {
        const std::size_t end = table.find("\r\n", at);
        const std::string line = table.substr(at, end - at);
        const std::size_t a = line.find('\t');
        const std::size_t b = line.find('\t', a + 1);
        const std::size_t c = line.find('\t', b + 1);
        rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1, c - b - 1),
                        line.substr(c + 1)});
        at = end + 2;
    }
    return rows;
}

// Boxes across the date line and longitudes from 0 to 360, against the rows of the whole table picked and
// rewritten by hand: the rows stay in file order and their IDs count without gaps.
TEST(Tool, DateLineBoxesAndLongitudesFrom0To360) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const std::vector<Row> all = ColumnsOfRows(RegularTable());
    ASSERT_EQ(all.size(), 51840u);
    const auto expected = [&](const std::function<bool(double, double)>& keep, bool from0To360) {
        std::string table = "ID\tLon\tLat\tValue\r\n";
        int id = 0;
        for (const Row& row : all) {
            const double lon = std::stod(row.lon);
            if (!keep(lon, std::stod(row.lat))) {
                continue;
            }
            std::string lonText = row.lon;
            if (from0To360 && lon < 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", lon + 360.0);
                lonText = text;
            }
            table += std::to_string(++id) + "\t" + lonText + "\t" + row.lat + "\t" + row.value + "\r\n";
        }
        return table;
    };
    const auto acrossTheLine = [](double lon, double lat) {
        return (lon >= 170.0 || lon <= -170.0) && -5.0 <= lat && lat <= 5.0;
    };
    for (const std::vector<std::string>& box :
         {std::vector<std::string>{"--west", "170", "--east", "-170"}, {"--west", "170", "--east", "190"}}) {
        std::vector<std::string> args = box;
        args.insert(args.end(), {"--south", "-5", "--north", "5", "-o", "-", "day001.epr"});
        const ToolRun run = RunTool(args, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected(acrossTheLine, false)) << box[3];
    }
    const ToolRun east = RunTool({"--lon-0-360", "-o", "-", "day001.epr"}, dir.Path());
    ASSERT_EQ(east.status, 0) << east.err;
    EXPECT_EQ(east.out, expected([](double, double) { return true; }, true));
    // Edges from 0 to 360 across 0 degrees: 350 to 10 is -10 to 10.
    const ToolRun across0 =
        RunTool({"--lon-0-360", "--west", "350", "--east", "10", "--north", "-80", "-o", "-", "day001.epr"},
                dir.Path());
    ASSERT_EQ(across0.status, 0) << across0.err;
    EXPECT_EQ(
        across0.out,
        expected([](double lon, double lat) { return -10.0 <= lon && lon <= 10.0 && lat <= -80.0; }, true));
}

// A grid declared from 0 to 360 degrees: a box is matched against its cells as places on the globe, so
// that -10 to 10 (or 350 to 10) takes the cells at 350.5 to 359.5 as well as those at 0.5 to 9.5, and a
// box of latitudes alone keeps every longitude; the rows in file order, their longitudes as the file has
// them.
TEST(Tool, BoxOnAGridFrom0To360TakesThePlacesItCovers) {
    TempDir dir;
    const examples::GridShape shape = examples::ShapeOf(360, 0.5, 1.0, 4, -1.5, 1.0);
    WriteBytes(dir / "east.txt",
               examples::MakeGridText(shape, [](int i, int j) { return std::to_string((i * 7 + j) % 500); }));
    const ToolRun whole = RunTool({"-o", "-", "east.txt"}, dir.Path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<Row> all = ColumnsOfRows(whole.out);
    ASSERT_EQ(all.size(), 4u * 360u);
    const auto expected = [&](const std::function<bool(double, double)>& keep) {
        std::string table = "ID\tLon\tLat\tValue\r\n";
        int id = 0;
        for (const Row& row : all) {
            if (keep(std::stod(row.lon), std::stod(row.lat))) {
                table += std::to_string(++id) + "\t" + row.lon + "\t" + row.lat + "\t" + row.value + "\r\n";
            }
        }
        return table;
    };
    const auto nearZero = [](double lon, double) { return lon <= 10.0 || lon >= 350.0; };
    for (const std::vector<std::string>& box :
         {std::vector<std::string>{"--west", "-10", "--east", "10"}, {"--west", "350", "--east", "10"}}) {
        std::vector<std::string> args = box;
        args.insert(args.end(), {"-o", "-", "east.txt"});
        const ToolRun run = RunTool(args, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected(nearZero)) << box[1] << " to " << box[3];
        EXPECT_EQ(ColumnsOfRows(run.out).size(), 4u * 20u);
    }
    const ToolRun north = RunTool({"--south", "0", "-o", "-", "east.txt"}, dir.Path());
    ASSERT_EQ(north.status, 0) << north.err;
    EXPECT_EQ(north.out, expected([](double, double lat) { return lat >= 0.0; }));
}

// A grid declared from 337.5 W goes round once from there: the same places as one declared from 22.5 E,
// written within -180 to 180 (or 0 to 360) in the file's order.
TEST(Tool, GridDeclaredWestOfMinus180WritesTheSamePlacesATurnEast) {
    TempDir dir;
    const auto field = [](int i, int j) { return std::to_string((i * 7 + j) % 500); };
    WriteBytes(dir / "west.txt",
               examples::MakeGridText(examples::ShapeOf(8, -337.5, 45.0, 2, -0.5, 1.0), field));
    WriteBytes(dir / "east.txt",
               examples::MakeGridText(examples::ShapeOf(8, 22.5, 45.0, 2, -0.5, 1.0), field));
    const ToolRun west = RunTool({"-o", "-", "west.txt"}, dir.Path());
    ASSERT_EQ(west.status, 0) << west.err;
    std::vector<std::string> longitudes;
    for (const Row& row : ColumnsOfRows(west.out)) {
        longitudes.push_back(row.lon);
    }
    const std::vector<std::string> band = {"22.500",   "67.500",   "112.500", "157.500",
                                           "-157.500", "-112.500", "-67.500", "-22.500"};
    std::vector<std::string> expected = band;
    expected.insert(expected.end(), band.begin(), band.end());
    EXPECT_EQ(longitudes, expected);
    const ToolRun west360 = RunTool({"--lon-0-360", "-o", "-", "west.txt"}, dir.Path());
    const ToolRun east360 = RunTool({"--lon-0-360", "-o", "-", "east.txt"}, dir.Path());
    ASSERT_EQ(west360.status, 0) << west360.err;
    EXPECT_EQ(west360.out, east360.out);
}

// A case of a run that must not produce a table: what is there before, the arguments, what must follow.
struct RefusalCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    int status;
    const char* message;  // part of standard error
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class NothingWritten : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NothingWritten, StatusMessageAndFilesUntouched) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    WriteBytes(dir / "short.epr", RegularGrid().substr(0, 5000));
    WriteBytes(dir / "old.txt", "an older table\r\n");
    if (c.prepare) {
        c.prepare(dir.Path());
    }
    const auto before = Listing(dir.Path());
    const std::string old = ReadBytes(dir / "old.txt");
    const ToolRun run = RunTool(c.args, dir.Path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.Path()), before) << "a file appeared or went away";
    EXPECT_EQ(ReadBytes(dir / "old.txt"), old);
    EXPECT_TRUE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingWritten,
    ::testing::Values(
        RefusalCase{"no input", nullptr, {}, 2, "no INPUT"},
        RefusalCase{"unknown option", nullptr, {"--bogus", "day001.epr"}, 2, "--bogus"},
        RefusalCase{
            "west equal to east", nullptr, {"--west", "10", "--east", "10", "day001.epr"}, 2, "no longitude"},
        RefusalCase{"east past 360", nullptr, {"--east", "360.5", "day001.epr"}, 2, "-180 to 360"},
        RefusalCase{"west past -180", nullptr, {"--west", "-181", "day001.epr"}, 2, "-180 to 360"},
        RefusalCase{"north past 90", nullptr, {"--north", "91", "day001.epr"}, 2, "-90 to 90"},
        RefusalCase{
            "south not below north", nullptr, {"--south", "50", "day001.epr", "--north", "50"}, 2, "south"},
        RefusalCase{"bound not a number", nullptr, {"--west", "ten", "day001.epr"}, 2, "'ten'"},
        RefusalCase{"infinite bound", nullptr, {"--east", "1e999", "day001.epr"}, 2, "--east"},
        RefusalCase{"separator of two characters",
                    nullptr,
                    {"--decimal-separator", "ab", "day001.epr"},
                    2,
                    "one character"},
        RefusalCase{"tab separator", nullptr, {"--decimal-separator", "\t", "day001.epr"}, 2, "tab"},
        RefusalCase{"unknown grid", nullptr, {"--grid", "omi", "day001.epr"}, 2, "'omi'"},
        RefusalCase{"info with an output", nullptr, {"--info", "-o", "x.txt", "day001.epr"}, 2, "--info"},
        RefusalCase{"unknown product", nullptr, {"--decode", "--product", "o3", "day001.epr"}, 2, "'o3'"},
        RefusalCase{"drop fill without decode", nullptr, {"--drop-fill", "day001.epr"}, 2, "--decode"},
        RefusalCase{"several inputs to one file",
                    nullptr,
                    {"-o", "x.txt", "day001.epr", "short.epr"},
                    2,
                    "--output-dir"},
        RefusalCase{"jobs not a number", nullptr, {"-j", "two", "day001.epr"}, 2, "'two'"},
        RefusalCase{"output exists", nullptr, {"-o", "old.txt", "day001.epr"}, 2, "--force"},
        // The last three characters of "sub/abc" would reach into the folder's name ("./sutxt").
        RefusalCase{"own name of three characters in a folder",
                    [](const fs::path& d) {
                        fs::create_directory(d / "sub");
                        WriteBytes(d / "sub" / "abc", RegularGrid());
                    },
                    {"-f", "sub/abc"},
                    2,
                    "name the table with -o FILE or put it in a folder with -d DIR"},
        RefusalCase{"own name of one character",
                    [](const fs::path& d) { WriteBytes(d / "x", RegularGrid()); },
                    {"x"},
                    2,
                    "'x', whose own name has three characters or fewer"},
        RefusalCase{
            "output is the input", nullptr, {"-o", "day001.epr", "day001.epr"}, 2, "input file itself"},
        RefusalCase{
            "same file, other spelling",
            nullptr,
            {"-f", "-o", "./sub/../day001.epr", "day001.epr"},
            2,
            "input file itself",
        },
#ifndef _WIN32
        RefusalCase{"same file through a symbolic link",
                    [](const fs::path& d) { fs::create_symlink("day001.epr", d / "link.epr"); },
                    {"-f", "-o", "link.epr", "day001.epr"},
                    2,
                    "input file itself"},
#endif
        RefusalCase{"same file through a hard link",
                    [](const fs::path& d) { fs::create_hard_link(d / "day001.epr", d / "hard.epr"); },
                    {"-f", "-o", "hard.epr", "day001.epr"},
                    2,
                    "input file itself"},
        RefusalCase{"derived name is the input",
                    [](const fs::path& d) { fs::copy_file(d / "day001.epr", d / "grid.txt"); },
                    {"-f", "grid.txt"},
                    2,
                    "derived from the input, 'grid.txt', is the input file itself; name the table with -o "
                    "FILE or put it in another folder with -d DIR"},
        RefusalCase{"derived name in the folder is the input",
                    [](const fs::path& d) { fs::copy_file(d / "day001.epr", d / "grid.txt"); },
                    {"-f", "-d", ".", "grid.txt"},
                    2,
                    "-o FILE or put it in another folder with -d DIR"},
        RefusalCase{"output is a directory",
                    [](const fs::path& d) { fs::create_directory(d / "dir"); },
                    {"-f", "-o", "dir", "day001.epr"},
                    2,
                    "directory"},
        RefusalCase{"missing input", nullptr, {"-o", "new.txt", "absent.epr"}, 1, "absent.epr"},
        RefusalCase{
            "too few lines, old table kept", nullptr, {"-f", "-o", "old.txt", "short.epr"}, 1, "short.epr"},
        RefusalCase{"unreadable declaration, in the tool's terms",
                    [](const fs::path& d) {
                        examples::GridShape shape;
                        shape.longitudeLine = " Longitudes:  360 bins centered on somewhere";
                        WriteBytes(d / "broken.txt", examples::MakeGridText(shape));
                    },
                    {"-f", "-o", "old.txt", "broken.txt"},
                    1,
                    "; --grid toms reads it by the 288 x 180 rules"},
        RefusalCase{"output folder missing", nullptr, {"-o", "nowhere/new.txt", "day001.epr"}, 1, "nowhere"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// A decimal separator that a reader of the table would take as part of a number, a quote, a comment, an
// escape or a line break is refused, naming the character (by its code when it cannot be shown). ("*"
// stands in one word with its option: on Windows a lone * is a wildcard that the tool expands.)
INSTANTIATE_TEST_SUITE_P(
    DecimalSeparator, NothingWritten,
    ::testing::Values(
        RefusalCase{
            "digit", nullptr, {"--decimal-separator", "5", "day001.epr"}, 2, "'5' would be read as part"},
        RefusalCase{"exponent", nullptr, {"--decimal-separator", "e", "day001.epr"}, 2, "'e' would be read"},
        RefusalCase{
            "capital_exponent", nullptr, {"--decimal-separator=E", "day001.epr"}, 2, "'E' would be read"},
        RefusalCase{"letter", nullptr, {"--decimal-separator", "x", "day001.epr"}, 2, "'x' would be read"},
        RefusalCase{"minus", nullptr, {"--decimal-separator", "-", "day001.epr"}, 2, "'-' would be read"},
        RefusalCase{"plus", nullptr, {"--decimal-separator", "+", "day001.epr"}, 2, "'+' would be read"},
        RefusalCase{
            "digit_group", nullptr, {"--decimal-separator", "_", "day001.epr"}, 2, "'_' would be read"},
        RefusalCase{"blank", nullptr, {"--decimal-separator", " ", "day001.epr"}, 2, "' ' (a blank)"},
        RefusalCase{"double_quote", nullptr, {"--decimal-separator", "\"", "day001.epr"}, 2, "as a quote"},
        RefusalCase{"single_quote", nullptr, {"--decimal-separator", "'", "day001.epr"}, 2, "as a quote"},
        RefusalCase{"back_quote", nullptr, {"--decimal-separator", "`", "day001.epr"}, 2, "as a quote"},
        RefusalCase{
            "overflow_mark", nullptr, {"--decimal-separator=*", "day001.epr"}, 2, "'*' would be read"},
        RefusalCase{"comment", nullptr, {"--decimal-separator", "#", "day001.epr"}, 2, "start of a comment"},
        RefusalCase{"escape", nullptr, {"--decimal-separator", "\\", "day001.epr"}, 2, "as an escape"},
        RefusalCase{"other_mark", nullptr, {"--decimal-separator", "$", "day001.epr"}, 2, "'$' is none of"},
        RefusalCase{"tab", nullptr, {"--decimal-separator", "\t", "day001.epr"}, 2, "0x09 (a tab)"},
        RefusalCase{
            "line_feed", nullptr, {"--decimal-separator", "\n", "day001.epr"}, 2, "0x0A (a line feed)"},
        RefusalCase{"carriage_return", nullptr, {"--decimal-separator", "\r", "day001.epr"}, 2, "0x0D"},
        RefusalCase{"vertical_tab", nullptr, {"--decimal-separator", "\v", "day001.epr"}, 2, "0x0B"},
        RefusalCase{"form_feed", nullptr, {"--decimal-separator", "\f", "day001.epr"}, 2, "0x0C"},
        RefusalCase{"delete", nullptr, {"--decimal-separator", "\x7F", "day001.epr"}, 2, "0x7F (DEL)"},
        RefusalCase{"utf8_middle_dot",
                    nullptr,
                    {"--decimal-separator", "\xC2\xB7", "day001.epr"},
                    2,
                    "'\xC2\xB7' is no ASCII character"},
        RefusalCase{"latin1_byte",
                    nullptr,
                    {"--decimal-separator", "\xB7", "day001.epr"},
                    2,
                    "is no ASCII character"},
        RefusalCase{
            "two_characters", nullptr, {"--decimal-separator", ",,", "day001.epr"}, 2, "not one character"},
        RefusalCase{
            "empty", nullptr, {"--decimal-separator", "", "day001.epr"}, 2, "'' is not one character"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every separator taken writes the window's table with it, and --help names them all.
TEST(Tool, EveryDecimalSeparatorTakenWritesThePassTable) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    for (const char separator : kDecimalSeparators) {
        SCOPED_TRACE(std::string(1, separator));
        const ToolRun run =
            RunTool({"-f", "--decimal-separator", std::string(1, separator), "day001.epr"}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(dir / "day001.txt"), PassTable(dir / "day001.epr", {}, {}, separator));
    }
    const ToolRun help = RunTool({"--help"}, dir.Path());
    EXPECT_NE(help.out.find("one of . , ; : | / ! @ ^ ~"), std::string::npos) << help.out;
}

#ifndef _WIN32
// On Windows: windows_test.cpp (names in UTF-8, no permission bits, no /dev/full).
// A new table gets the usual permissions; one that replaces a table keeps that table's permissions, and
// its owner and group where the process may set them (as root), as `sed -i` keeps them.
TEST(Tool, ForceKeepsThePermissionsAndOwnerOfTheReplacedTable) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    WriteBytes(dir / "private.txt", "old");
    WriteBytes(dir / "shared.txt", "old");
    ASSERT_EQ(::chmod((dir / "private.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((dir / "shared.txt").c_str(), 0664), 0);
    const bool root = ::geteuid() == 0;
    const uid_t otherUser = 65534;  // nobody
    const gid_t otherGroup = 65534;
    if (root) {
        ASSERT_EQ(::chown((dir / "private.txt").c_str(), otherUser, otherGroup), 0);
    }
    const mode_t mask = ::umask(022);
    std::vector<ToolRun> runs;
    for (const char* output : {"private.txt", "shared.txt", "new.txt"}) {
        runs.push_back(RunTool({"--force", "-o", output, "day001.epr"}, dir.Path()));
    }
    ::umask(mask);
    for (const ToolRun& run : runs) {
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const auto mode = [&](const char* name) {
        struct stat info {};
        EXPECT_EQ(::stat((dir / name).c_str(), &info), 0) << name;
        return info;
    };
    EXPECT_EQ(mode("private.txt").st_mode & 07777, 0600u);
    EXPECT_EQ(mode("shared.txt").st_mode & 07777, 0664u);
    EXPECT_EQ(mode("new.txt").st_mode & 07777, 0644u);
    if (root) {
        EXPECT_EQ(mode("private.txt").st_uid, otherUser);
        EXPECT_EQ(mode("private.txt").st_gid, otherGroup);
    }
    EXPECT_EQ(Rows(ReadBytes(dir / "private.txt")), 51840u);
    EXPECT_EQ(Listing(dir.Path()),
              (std::vector<std::string>{"day001.epr", "new.txt", "private.txt", "shared.txt"}));
}

TEST(Tool, NamesWithBlanksLeadingDashesAndOtherBytes) {
    TempDir dir;
    const std::vector<std::string> names = {"day 001.epr", "-day001.epr", "d\xe9j\xe0\xff.epr"};
    const std::string expected = [&] {
        WriteBytes(dir / "plain.epr", RegularGrid());
        return PassTable(dir / "plain.epr", {}, {}, '.');
    }();
    for (const std::string& name : names) {
        WriteBytes(dir / name, RegularGrid());
        const ToolRun run = RunTool({"--", name}, dir.Path());
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(ReadBytes(dir / (name.substr(0, name.size() - 3) + "txt")), expected) << name;
    }
}

TEST(Tool, WriteErrorOfADeviceIsAFailure) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const ToolRun run = RunTool({"-f", "-o", "/dev/full", "day001.epr"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("day001.epr"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A report that cannot be written is no success: a full disk (here /dev/full) fails it with a message.
TEST(Tool, ReportsThatCannotBeWrittenFail) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"--info", "day001.epr"}}) {
        ToolProcess process(args, dir.Path(), fs::temp_directory_path(), {}, "/dev/full");
        const ToolRun run = process.Wait();
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("cannot write to standard output: No space left on device"), std::string::npos)
            << args[0] << ": " << run.err;
    }
}

// A device or a pipe takes the table where it is, without --force, as cp writes into one: nothing in it
// is replaced.
TEST(Tool, DeviceOrPipeIsWrittenIntoWithoutForce) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = ReadBytes(dir / "pipe"); });
    const ToolRun toPipe = RunTool({"-o", "pipe", "day001.epr"}, dir.Path());
    // A run that never opened the pipe leaves the reader waiting for a writer: one that writes nothing.
    const int release = ::open((dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) {
        ::close(release);
    }
    reader.join();
    EXPECT_EQ(toPipe.status, 0) << toPipe.err;
    EXPECT_EQ(piped, RegularTable());
    const ToolRun toNull = RunTool({"-o", "/dev/null", "day001.epr"}, dir.Path());
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    const ToolRun sitesToNull =
        RunTool({"--site", "0,0", "--date", "2005-01-01", "-o", "/dev/null", "day001.epr"}, dir.Path());
    EXPECT_EQ(sitesToNull.status, 0) << sitesToNull.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "pipe"}));
}
#endif

TEST(Tool, InfoTellsTheGridAndItsValues) {
    TempDir dir;
    const examples::GridShape shape = examples::ShapeOf(360, -179.5, 1.0, 2, -0.5, 1.0);
    WriteBytes(
        dir / "omi.txt", examples::MakeGridText(shape, [](int i, int) {
            return i < 3 ? std::string("0") : i < 5 ? "***" : i < 6 ? "999" : std::to_string(i % 50 - 5);
        }));
    WriteBytes(dir / "day001.epr", RegularGrid().substr(0, 3000));
    const ToolRun run = RunTool({"--info", "omi.txt", "day001.epr"}, dir.Path());
    EXPECT_EQ(run.status, 1) << "the second file is short";
    for (const char* part :
         {"omi.txt\n", "  line 2: \" Longitudes:  360 bins centered on 179.5 W to 179.5 E",
          "grid: the 360 x 2 grid that lines 2 and 3 declare",
          "layout: 15 lines per band, the last with 10 values; 33 lines in all", "cells: 720\n",
          "fill-like values: 0 in 20 cells, 999 in 2 cells, *** in 4 cells", "value range: -5 to 44 (",
          "\nday001.epr\n", "lines departing from the declared layout: 2\n    line 40 is short",
          "problem: a conversion refuses this file: input has 40 lines; a grid needs 2163"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " not in\n" << run.out;
    }
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "omi.txt"})) << "nothing written";
}

TEST(Tool, DamagedAndSwappedDeclarations) {
    TempDir dir;
    examples::GridShape damaged;
    damaged.latitudeLine = "1Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree steps)  ";
    WriteBytes(dir / "damaged.epr", examples::MakeGridText(damaged));
    examples::GridShape swapped;  // an OMI file with lines 2 and 3 the wrong way round
    swapped.longitudes = 360;
    swapped.westCentre = -179.5;
    swapped.longitudeStep = 1.0;
    swapped.longitudeLine = examples::LatitudeDeclaration(swapped);
    swapped.latitudeLine = examples::LongitudeDeclaration(swapped);
    WriteBytes(dir / "swapped.txt", examples::MakeGridText(swapped));

    // The damaged TOMS file converts as the window converts it; --info names the damaged line and the grid.
    const ToolRun info = RunTool({"--info", "damaged.epr"}, dir.Path());
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* part :
         {"grid: the 288 x 180 TOMS grid, by the TOMS rules: the declaration on lines 2 and 3 "
          "is damaged but declares no other grid",
          "grid warning: damaged declaration: line 3, column 1",
          "longitudes: 288 from -179.375 eastwards by 1.25\n",
          "latitudes: 180 from -89.500 northwards by 1\n",
          "layout: 12 lines per band, the last with 13 values; 2,163 lines in all"}) {
        EXPECT_NE(info.out.find(part), std::string::npos) << part << " not in\n" << info.out;
    }
    ASSERT_EQ(RunTool({"damaged.epr"}, dir.Path()).status, 0);
    ConversionFlags flags;
    EXPECT_EQ(ReadBytes(dir / "damaged.txt"), PassTable(dir / "damaged.epr", {}, flags, '.'));

    // The swapped one is refused, naming the lines, and leaves nothing.
    const ToolRun refused = RunTool({"-o", "swapped.tab", "swapped.txt"}, dir.Path());
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("line 2 declares the latitudes and line 3 the longitudes"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir / "swapped.tab"));
}

// A file that would not give the whole TOMS grid, or whose lines the rules would misread: the table (to a
// file or to standard output, with --decode, in every --grid mode) and a site series refuse it, naming its
// first line at fault, and leave no file and nothing on standard output; --info describes it and says why a
// conversion refuses it.
class DamagedGridFile : public ::testing::TestWithParam<examples::DamagedGrid> {};

TEST_P(DamagedGridFile, RefusedNamingTheLineAndNothingWritten) {
    const examples::DamagedGrid& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "day001.epr", c.damage(RegularGrid()));
    const auto namesLine = [&](const std::string& text, std::size_t line) {
        const std::string named = "line " + std::to_string(line);
        return text.find(named + " ") != std::string::npos || text.find(named + ":") != std::string::npos;
    };
    const std::vector<std::vector<std::string>> runs = {
        {"day001.epr"},
        {"-o", "-", "day001.epr"},
        {"--decode", "-o", "-", "day001.epr"},
        {"--grid", "toms", "day001.epr"},
        {"--grid", "header", "day001.epr"},
        {"--site", "0,0", "--date", "1997-01-01", "day001.epr"}};
    for (const std::vector<std::string>& args : runs) {
        const bool tomsRules = args[0] == "--grid" && args[1] == "toms";
        const bool header = args[0] == "--grid" && args[1] == "header";
        const ToolRun run = RunTool(args, dir.Path());
        if (tomsRules && c.tomsLine == 0) {
            EXPECT_EQ(run.status, 0) << "--grid toms reads no declaration: " << run.err;
            fs::remove(dir / "day001.txt");
            continue;
        }
        EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
        // Not one row on standard output before the failure, however late the damage lies.
        EXPECT_EQ(run.out.size(), 0u) << args[0];
        if (!header) {  // strictly by the declaration, a damage may show first on another line
            EXPECT_TRUE(namesLine(run.err, tomsRules ? c.tomsLine : c.line)) << args[0] << ": " << run.err;
        }
        if (c.names != nullptr && !tomsRules && !header) {
            EXPECT_NE(run.err.find(c.names), std::string::npos) << args[0] << ": " << run.err;
        }
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day001.epr"}) << args[0];
    }
    const ToolRun info = RunTool({"--info", "day001.epr"}, dir.Path());
    EXPECT_EQ(info.status, 1) << info.out;
    EXPECT_NE(info.out.find("  line 1: "), std::string::npos) << info.out;
    const std::size_t problem = info.out.find("\n  problem: a conversion refuses this file: ");
    ASSERT_NE(problem, std::string::npos) << info.out;
    EXPECT_TRUE(namesLine(info.out.substr(problem), c.line)) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedGridFile, ::testing::ValuesIn(examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// FNV-1a of a table, to compare a table with the one the tool wrote before lines were checked for what
// the rules would misread.
std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return hash;
}

// The regular file with its lines changed in ways that keep every value where the rules read it (other
// line ends, no labels, trailing blanks of any length, card images of 80 columns: examples::UndamagedGrids):
// its tables, plain, decoded and in every grid mode, are byte for byte those the tool wrote for the
// regular file before lines were checked for what the rules would misread.
TEST(Tool, UndamagedVariantsConvertByteForByteAsBefore) {
    const std::vector<std::pair<std::vector<std::string>, std::uint64_t>> runs = {
        {{}, 0x0aa0559e4a4dcf60u},
        {{"--decode"}, 0x779cf0698b360abcu},
        {{"--grid", "toms"}, 0x0aa0559e4a4dcf60u},
        {{"--grid", "header"}, 0x0aa0559e4a4dcf60u}};
    TempDir dir;
    for (const examples::UndamagedGrid& variant : examples::UndamagedGrids()) {
        WriteBytes(dir / "day001.epr", variant.change(RegularGrid()));
        for (const auto& [options, hash] : runs) {
            std::vector<std::string> args = {"-o", "-"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("day001.epr");
            const ToolRun run = RunTool(args, dir.Path());
            EXPECT_EQ(run.status, 0) << variant.name << ": " << run.err;
            EXPECT_EQ(Fnv1a(run.out), hash) << variant.name << (options.empty() ? "" : " " + options.back());
        }
    }
}

TEST(Tool, InfoLeavesAProductOfTwoNamesUnknown) {
    TempDir dir;
    examples::GridShape shape;
    shape.dateLine = " Day: 1 Jan  1, 1997 EP/TOMS    OZONE AEROSOL";
    WriteBytes(dir / "ga970101.ept", examples::MakeGridText(shape));
    const ToolRun info = RunTool({"--info", "ga970101.ept"}, dir.Path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("  product: unknown (the first line names more than one product: total ozone and "
                            "aerosol index; --product names the file's)\n"),
              std::string::npos)
        << info.out;
}

// A file whose product stays unknown but whose polar bands hold 0: the tool says 0 may be a fill value
// and how to name the product, and guesses nothing.
TEST(Tool, ZeroMayBeAFillValueOfAnUnnamedProduct) {
    TempDir dir;
    examples::GridShape shape;
    shape.dateLine = " Day: 172 Jun 21, 2005 EP/TOMS";
    const auto field = [](int i, int j) {
        return j < 20 ? std::string("0") : std::to_string(250 + (i + j) % 100);
    };
    WriteBytes(dir / "grid.txt", examples::MakeGridText(shape, field));
    const char* hint =
        "5,760 cells hold exactly 0, which may be a fill value (the polar night of an ozone file); if "
        "this is an ozone file, name its product: --product ozone (in GDAL: -oo PRODUCT=ozone)";
    const ToolRun info = RunTool({"--info", "grid.txt"}, dir.Path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("product: unknown"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("  hint: ") + hint), std::string::npos) << info.out;
    const ToolRun decoded = RunTool({"--decode", "-o", "grid.tab", "grid.txt"}, dir.Path());
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_NE(decoded.err.find(std::string("'grid.txt': ") + hint), std::string::npos) << decoded.err;
    // Named, the product says what 0 is: no hint.
    const ToolRun named = RunTool({"--info", "--product", "ozone", "grid.txt"}, dir.Path());
    EXPECT_EQ(named.out.find("hint:"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("5,760 cells of fill"), std::string::npos) << named.out;
}

TEST(Tool, InfoNamesProductDateUnitsFillAndDecodedRange) {
    TempDir dir;
    examples::GridShape ozone;
    ozone.dateLine = " Day: 355 Dec 21, 1997    EP/TOMS    NRT OZONE    GEN:97.356 Asc LECT: 11:16 AM ";
    WriteBytes(dir / "ga971222.ept", examples::MakeGridText(ozone, [](int i, int j) {
                   return i == 0 ? std::string("0") : std::to_string(200 + (i + j) % 250);
               }));
    examples::GridShape monthly;
    monthly.dateLine = " Month: January 1982   Nimbus-7 TOMS   Erythemal UV Exposure";
    WriteBytes(dir / "gm8201.n7e", examples::MakeGridText(monthly, [](int i, int) {
                   return i == 5 ? std::string("999") : i % 2 == 0 ? "342" : "  3";
               }));
    WriteBytes(dir / "grid.txt", RegularGrid());
    const ToolRun run = RunTool({"--info", "ga971222.ept", "gm8201.n7e", "grid.txt"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part :
         {"ga971222.ept\n", "  product: total ozone (recognised by the first line)\n",
          "  date: 1997-12-21 (daily), from the first line\n",
          "  date warning: the file name says 1997-12-22; the first line's date is used\n", "  units: DU\n",
          "  fill code: 0\n", "  decoded range: 200 to 449 DU (51,660 cells; 180 cells of fill)\n",
          "gm8201.n7e\n", "  product: erythemal UV (recognised by the first line)\n",
          "  date: 1982-01 (monthly), from the first line\n", "  units: J/m²\n", "  fill code: 999\n",
          "  decoded range: 0.3 to 4200 J/m²", "grid.txt\n  line 1",
          "  product: reflectivity (recognised by the first line)\n", "  units: %\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " not in\n" << run.out;
    }
    const ToolRun forced = RunTool({"--info", "--product", "aerosol", "grid.txt"}, dir.Path());
    EXPECT_NE(forced.out.find("  product: aerosol index (as --product asks)\n"), std::string::npos)
        << forced.out;
    const ToolRun toms = RunTool({"--info", "--grid", "toms", "grid.txt"}, dir.Path());
    EXPECT_NE(toms.out.find("  grid: the 288 x 180 TOMS grid, as --grid toms asks"), std::string::npos)
        << toms.out;
}

TEST(Tool, DecodeWritesQuantitiesToStandardOutput) {
    TempDir dir;
    examples::GridShape aerosol;
    aerosol.dateLine = " Day: 227 Aug 15, 1993    EP/TOMS    AEROSOL INDEX";
    WriteBytes(dir / "ga930815.epa", examples::MakeGridText(aerosol, [](int i, int) {
                   return i == 0 ? std::string("-5") : i == 1 ? "999" : "12";
               }));
    const ToolRun run = RunTool({"--decode", "--drop-fill", "--west", "-180", "--east", "-176", "--north",
                                 "-89", "-o", "-", "ga930815.epa"},
                                dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ID\tLon\tLat\tValue\r\n1\t-179.375\t-89.500\t-0.5\r\n2\t-176.875\t-89.500\t1.2\r\n");
}

TEST(Tool, HelpAndVersion) {
    TempDir dir;
    const ToolRun help = RunTool({"--help"}, dir.Path());
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"Usage:", "--output", "--output-dir", "--force", "--west", "--ignore-999", "--drop-value",
          "--decimal-separator", "--grid", "--info", "--jobs", "--quiet", "Exit status", "Examples",
          "--decode", "--drop-fill", "--product", "L3_aersl_omi_*", "EMM: MM/10 x 10^E"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    const ToolRun version = RunTool({"--version"}, dir.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnolt-convert " VARNOLT_VERSION "\n");
}

// The man page's products table is written by hand; its rows must be the ones --help makes from the
// product table (each cell on one line, minus signs escaped for troff).
TEST(Tool, ManPageListsTheProductTable) {
    std::ifstream file(VARNOLT_MAN_PAGE);
    ASSERT_TRUE(file) << VARNOLT_MAN_PAGE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    const auto header =
        std::find(lines.begin(), lines.end(), "Product\tFirst line\tNames\tCode to quantity\tFill\tUnits");
    ASSERT_NE(header, lines.end()) << "the products table's header";
    std::vector<std::string> manRows(header + 1, std::find(header, lines.end(), ".TE"));

    std::vector<std::string> expected;
    for (const ProductHelpRow& row : ProductHelpRows()) {
        std::string text;
        for (const auto& cell : row.cells) {
            std::string joined = cell[0] + (cell[1].empty() ? "" : " " + cell[1]);
            for (std::size_t at = 0; (at = joined.find('-', at)) != std::string::npos; at += 2) {
                joined.replace(at, 1, "\\-");
            }
            text += (text.empty() ? "" : "\t") + joined;
        }
        expected.push_back(text);
    }
    EXPECT_EQ(manRows, expected);
}

// The Windows manuals are plain text written for Windows, not man pages: no page headers or footers,
// one blank after a full stop, quoted text on one line, lines of at most 80 columns, ASCII. They say
// where the programs are installed; the tool's shows the products table of --help and no --cube among
// its options, and speaks of consoles, not terminals.
TEST(Tool, WindowsManualsAreWindowsText) {
    const std::regex twoBlanksAfterAFullStop(R"([a-z)]\.  +[A-Za-z(])");
    std::string tool;
    for (const char* name : {"varnolt-convert.txt", "varnolt.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadBytes(fs::path(VARNOLT_WINDOWS_MANUALS) / name);
        ASSERT_FALSE(text.empty());
        std::istringstream lines(text);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            EXPECT_LE(line.size(), 80U) << "line " << number << ": " << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0) << "line " << number << ": " << line;
            EXPECT_FALSE(std::regex_search(line, twoBlanksAfterAFullStop))
                << "line " << number << ": " << line;
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
                << "line " << number << ": " << line;
        }
        for (const char* manPage : {"User Commands", "(1)", "SYNOPSIS", "/dev/", "POSIX", "terminal"}) {
            EXPECT_EQ(text.find(manPage), std::string::npos) << manPage;
        }
        EXPECT_NE(text.find("\"C:\\Program Files\\Varnolt Converter\""), std::string::npos);
        if (tool.empty()) {
            tool = text;
        }
    }
    std::string products = ProductHelpTable();
    products = std::regex_replace(products, std::regex("(^|\n)  "), "$1");
    EXPECT_NE(tool.find(products), std::string::npos) << products;
    const std::size_t options = tool.find("\nOPTIONS\n");
    const std::size_t after = tool.find("\nTIME SERIES\n");
    ASSERT_LT(options, after);
    EXPECT_EQ(tool.substr(options, after - options).find("cube"), std::string::npos);
    EXPECT_NE(tool.find("system PATH"), std::string::npos);
}

}  // namespace
}  // namespace varnolt::cli::testing
