#include "conversion_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device_readers.h"
#include "files/file_platform.h"
#include "grid/grid_walk.h"
#include "grid_generator.h"
#include "temp_dir.h"

namespace varnolt {
namespace {

namespace fs = std::filesystem;
using varnolt::testing::TempDir;

// Records the notifications and lets a test act inside LineDone, as the window does while it processes
// pending events.
class Recorder : public ConversionProgress {
  public:
    void Started() override { ++started; }
    void LinesLoaded(std::size_t count) override { loaded.push_back(count); }
    void LineDone(std::size_t index) override {
        done.push_back(index);
        if (onLineDone) {
            onLineDone(index);
        }
    }

    int started = 0;
    std::vector<std::size_t> loaded;
    std::vector<std::size_t> done;
    std::function<void(std::size_t)> onLineDone;
};

struct Row {
    std::string id, lon, lat, value;
};

std::vector<Row> Rows(const std::string& table) {
    std::vector<Row> rows;
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "row without CR LF";
        if (end == std::string::npos) {
            break;
        }
        const std::string line = table.substr(start, end - start);
        start = end + 2;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            fields.push_back(line.substr(from, tab - from));
        }
        fields.push_back(line.substr(from));
        EXPECT_EQ(fields.size(), 4u) << line;
        fields.resize(4);
        rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return rows;
}

void ExpectGapFreeIds(const std::vector<Row>& rows) {
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].id, "ID");
    for (std::size_t n = 1; n < rows.size(); ++n) {
        ASSERT_EQ(rows[n].id, std::to_string(n));
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A grid whose every cell holds `field`.
std::string UniformGrid(const std::string& field) {
    return examples::MakeGridText({}, [&](int, int) { return field; });
}

class ConversionPassTest : public ::testing::Test {
  protected:
    std::string Run(const std::string& inputBytes, const ConversionBounds& bounds = {}) {
        const std::string input = dir.Write("in.epr", inputBytes);
        const std::string output = (dir / "out.txt").string();
        RunConversionPass(input, output, bounds, flags, format, progress);
        return Slurp(output);
    }

    // What a run that must fail gave: its cause and message, and the rows that the same run into memory
    // wrote before it failed.
    struct Failed {
        FailureCause cause;
        std::string message;
        std::vector<Row> inMemory;
    };

    // Runs `inputBytes` from a file, which must fail; afterwards no table is left.
    Failed FailedRun(const std::string& inputBytes) {
        const std::string input = dir.Write("in.epr", inputBytes);
        Failed failed;
        try {
            RunConversionPass(input, (dir / "out.txt").string(), {}, flags, format, progress);
            ADD_FAILURE() << "no exception";
        } catch (const ConversionError& e) {
            failed.cause = e.Cause();
            failed.message = e.what();
        }
        EXPECT_EQ(dir.Names(), std::set<std::string>{"in.epr"}) << "a failed run left a file";
        MemorySink sink;
        Recorder quiet;
        EXPECT_THROW(RunConversionPass(inputBytes, sink, {}, flags, format, quiet), ConversionError);
        failed.inMemory = Rows(sink.bytes);
        return failed;
    }

    TempDir dir;
    ConversionFlags flags;
    NumberFormat format;
    Recorder progress;
};

TEST_F(ConversionPassTest, RegularGridWithoutFilters) {
    const std::vector<Row> rows = Rows(Run(examples::MakeGridText()));
    ASSERT_EQ(rows.size(), 51841u);
    ExpectGapFreeIds(rows);
    EXPECT_EQ(rows[1].lon, "-179.375");
    EXPECT_EQ(rows[1].lat, "-89.500");
    EXPECT_EQ(rows[289].lon, "-179.375");
    EXPECT_EQ(rows[289].lat, "-88.500");
    EXPECT_EQ(rows.back().lon, "179.375");
    EXPECT_EQ(rows.back().lat, "89.500");

    EXPECT_EQ(progress.started, 1);
    EXPECT_EQ(progress.loaded, std::vector<std::size_t>{2163});
    ASSERT_EQ(progress.done.size(), 2160u);
    EXPECT_EQ(progress.done.front(), 3u);
    EXPECT_EQ(progress.done.back(), 2162u);
    EXPECT_TRUE(std::is_sorted(progress.done.begin(), progress.done.end()));
}

TEST_F(ConversionPassTest, FirstBandMatchesTheGoldenTable) {
    // Band 1 of a whole grid holds cells of every kind: fields with blanks, signs and stars, the fill, a
    // full line of 25 values of three digits, and a closing line with its label. The band's table is the
    // golden one; blank lines after the grid change nothing.
    std::vector<std::string> lines = examples::SplitLines(examples::MakeGridText());
    lines[3] = " 263 12  0999 -5-12***" + std::string(18 * 3, '7');
    lines[4] = " ";
    for (int k = 0; k < 25; ++k) {
        lines[4] += std::to_string(100 + 13 * k);
    }
    lines[14] = "   7  8  9" + std::string(10 * 3, '4') + "   lat =  -89.5";
    lines.push_back("  \t ");
    format.decimalSeparator = '.';
    const std::string table = Run(examples::JoinLines(lines));
    const std::string golden = Slurp(std::string(VARNOLT_TEST_DATA) + "/small_run.golden");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(table.substr(0, golden.size()), golden);
    EXPECT_EQ(Rows(table).size(), 1u + 51840u);
}

TEST_F(ConversionPassTest, BoundsBoxKeepsTheCellsInside) {
    flags.BoundsEnabled = true;
    const std::vector<Row> rows = Rows(Run(examples::MakeGridText(), {-10, 10, -5, 5}));
    ASSERT_EQ(rows.size(), 161u);
    ExpectGapFreeIds(rows);
    EXPECT_EQ(rows[1].lon, "-9.375");
    EXPECT_EQ(rows[1].lat, "-4.500");
    EXPECT_EQ(rows[16].lon, "9.375");
    EXPECT_EQ(rows.back().lat, "4.500");
}

TEST_F(ConversionPassTest, EveryCellFilteredLeavesTheHeaderAlone) {
    flags.BoundsEnabled = true;
    EXPECT_EQ(Run(examples::MakeGridText(), {-180, 180, 0, 0}), "ID\tLon\tLat\tValue\r\n");
}

TEST_F(ConversionPassTest, Ignore999DropsExactlyTheFields999) {
    const std::string text = examples::MakeGridText({}, [](int i, int j) {
        static const char* const fields[] = {"999", " 99", "99", "-99", "0"};
        return fields[(i + j) % 5];
    });
    flags.Ignore999 = true;
    const std::vector<Row> rows = Rows(Run(text));
    EXPECT_EQ(rows.size(), 1u + 51840u * 4 / 5);
    ExpectGapFreeIds(rows);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const Row& r) { return r.value == "999.0"; }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.value == " 99.0"; }));
}

TEST_F(ConversionPassTest, FlagsSwitchedDuringARunApplyFromTheNextLine) {
    // Every cell holds 999; lines 3 to 5 are full lines of 25 cells.
    progress.onLineDone = [&](std::size_t index) {
        if (index == 5) {
            flags.Ignore999 = true;
        }
        if (index == 6) {
            flags.BoundsEnabled = true;  // the whole-world box of the run keeps every cell
        }
    };
    const std::vector<Row> rows = Rows(Run(UniformGrid("999")));
    ASSERT_EQ(rows.size(), 1u + 75u);
    ExpectGapFreeIds(rows);
}

TEST_F(ConversionPassTest, SeparatorSwitchedDuringARunAppliesToTheNextNumber) {
    progress.onLineDone = [&](std::size_t index) {
        if (index == 3) {
            format.decimalSeparator = ',';
        }
    };
    const std::vector<Row> rows = Rows(Run(examples::MakeGridText()));
    EXPECT_EQ(rows[0].lon, "Lon");
    EXPECT_EQ(rows[25].lon, "-149.375");
    EXPECT_EQ(rows[25].lat, "-89.500");
    EXPECT_EQ(rows[26].lon, "-148,125");
    EXPECT_EQ(rows[26].lat, "-89,500");
    EXPECT_EQ(rows.back().lon, "179,375");
}

TEST_F(ConversionPassTest, ALineThatWouldNotGiveTheWholeGridEndsTheRunWithTheRowsBeforeIt) {
    // A twelfth full line in band 1, where its closing line belongs: no row of it, and no cell east of
    // 179.375, is written.
    std::vector<std::string> lines = examples::SplitLines(examples::MakeGridText());
    lines.insert(lines.begin() + 14, lines[3]);
    const Failed failed = FailedRun(examples::JoinLines(lines));
    EXPECT_EQ(failed.cause.what, Failure::NotTomsGrid);
    EXPECT_EQ(failed.cause.line, 15u);
    EXPECT_EQ(progress.done.back(), 13u);
    // In memory, the rows of the lines before the fault have reached the sink.
    const std::vector<Row>& rows = failed.inMemory;
    ASSERT_EQ(rows.size(), 1u + 275u);
    ExpectGapFreeIds(rows);
    EXPECT_EQ(rows.back().lon, "163.125");
}

TEST_F(ConversionPassTest, BlankLinesAfterTheGridChangeNothingAndTextIsRefused) {
    const std::string text = examples::MakeGridText();
    const std::string plain = Run(text);
    const std::string longer = Run(text + "   \r\n\t\r\n" + std::string(200, '\0'));
    EXPECT_EQ(plain, longer);
    EXPECT_EQ(progress.loaded, (std::vector<std::size_t>{2163, 2165}));
    try {
        Run(text + "\r\n 1 2 3\r\n");
        FAIL() << "text after the last band was not refused";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Cause().line, 2165u) << error.what();
        EXPECT_NE(std::string(error.what()).find("line 2165 holds \"1 2 3\" after the last band"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(ConversionPassTest, MissingInputLeavesTheOldOutputAsItWas) {
    const std::string output = dir.Write("out.txt", "old table");
    try {
        RunConversionPass((dir / "missing.epa").string(), output, {}, flags, format, progress);
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open input file '" + (dir / "missing.epa").string() +
                                             "': No such file or directory");
        EXPECT_EQ(e.Cause().file, FileRole::Input);
        EXPECT_EQ(e.Cause().systemError, ENOENT);
    }
    EXPECT_EQ(Slurp(output), "old table");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"out.txt"}) << "a temporary file was left behind";
    EXPECT_EQ(progress.started, 1);
    EXPECT_TRUE(progress.loaded.empty());
}

// The table is written beside the output under another name and takes the output's name only once it is
// complete: during the run the old file is whole, and a file that appears without being asked to be
// replaced is kept.
TEST_F(ConversionPassTest, TheOutputIsReplacedOnlyWhenTheTableIsComplete) {
    const std::string input = dir.Write("in.epr", examples::MakeGridText());
    const std::string output = dir.Write("out.txt", "old table");
    std::string duringRun;
    std::set<std::string> namesDuringRun;
    progress.onLineDone = [&](std::size_t index) {
        if (index == 2162) {
            duringRun = Slurp(output);
            namesDuringRun = dir.Names();
        }
    };
    RunConversionPass(input, output, {}, flags, format, progress, ExistingOutput::Replace);
    EXPECT_EQ(duringRun, "old table");
    ASSERT_EQ(namesDuringRun.size(), 3u);
    EXPECT_TRUE(std::any_of(namesDuringRun.begin(), namesDuringRun.end(), [](const std::string& name) {
        return name.starts_with(std::string(platform::kTemporaryPrefix) + "out.txt.");
    }));
    EXPECT_EQ(Rows(Slurp(output)).size(), 1u + 288 * 180);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.epr", "out.txt"}));

    progress.onLineDone = {};
    dir.Write("out.txt", "another program's file");
    try {
        RunConversionPass(input, output, {}, flags, format, progress, ExistingOutput::Keep);
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "output file '" + output + "' appeared during the conversion; it was kept");
        EXPECT_EQ(e.Cause().file, FileRole::Output);
        EXPECT_EQ(e.Cause().systemError, EEXIST);
    }
    EXPECT_EQ(Slurp(output), "another program's file");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.epr", "out.txt"}));
}

TEST_F(ConversionPassTest, OutputThatCannotBeCreatedFailsBeforeStarted) {
    const std::string input = dir.Write("in.epr", examples::MakeGridText());
    EXPECT_THROW(RunConversionPass(input, (dir / "no-folder/out.txt").string(), {}, flags, format, progress),
                 ConversionError);
    EXPECT_EQ(progress.started, 0);
}

struct ShortInputCase {
    const char* name;
    std::size_t lines;
    std::size_t expectedRows;
    bool fullLinesOnly = false;
};

class ShortInputTest : public ConversionPassTest, public ::testing::WithParamInterface<ShortInputCase> {};

TEST_P(ShortInputTest, FailsAtTheFirstMissingLineAndLeavesNoTable) {
    // The first lines of a regular grid, or of one whose lines all hold 25 cells.
    const ShortInputCase& c = GetParam();
    std::vector<std::string> lines = examples::SplitLines(examples::MakeGridText());
    if (c.fullLinesOnly) {
        std::fill(lines.begin() + 3, lines.end(), " " + std::string(75, '1'));
    }
    lines.resize(c.lines);
    const Failed failed = FailedRun(examples::JoinLines(lines));
    EXPECT_EQ(failed.message, "input has " + std::to_string(c.lines) + " lines; a grid needs 2163");
    EXPECT_EQ(progress.loaded, std::vector<std::size_t>{c.lines});
    // In memory, the rows of the lines before the failure have reached the sink.
    const std::vector<Row>& rows = failed.inMemory;
    EXPECT_EQ(rows.size(), 1 + c.expectedRows);
    ExpectGapFreeIds(rows);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ShortInputTest,
                         ::testing::Values(ShortInputCase{"empty", 0, 0}, ShortInputCase{"header_only", 3, 0},
                                           ShortInputCase{"hundred_lines", 100, 8 * 288 + 25},
                                           ShortInputCase{"one_line_short", 2162, 179 * 288 + 11 * 25},
                                           // Too few lines, and one at fault: the rows before it, and the
                                           // failure of a file too short.
                                           ShortInputCase{"hundred_full_lines", 100, 11 * 25, true}),
                         [](const auto& info) { return info.param.name; });

struct Interrupted {
    std::size_t index;
};

TEST_F(ConversionPassTest, ANotificationThatThrowsEndsTheRunAndPassesThrough) {
    progress.onLineDone = [](std::size_t index) {
        if (index == 4) {
            throw Interrupted{index};
        }
    };
    const std::string input = dir.Write("in.epr", UniformGrid("  7"));
    const std::string output = (dir / "out.txt").string();
    try {
        RunConversionPass(input, output, {}, flags, format, progress);
        FAIL() << "no exception";
    } catch (const Interrupted& e) {
        EXPECT_EQ(e.index, 4u);
    }
    EXPECT_EQ(dir.Names(), std::set<std::string>{"in.epr"});
}

TEST_F(ConversionPassTest, AFullDeviceIsAWriteError) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const std::string input = dir.Write("in.epr", examples::MakeGridText());
    try {
        RunConversionPass(input, "/dev/full", {}, flags, format, progress);
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write output file '/dev/full': No space left on device");
    }
    // A device gets the table only once the whole file has been read: the first write is the one that fails.
    EXPECT_EQ(progress.done.size(), 2160u);
}

#ifndef _WIN32
// A table larger than the 64 MiB held back from a device goes out once a walk of the whole file into
// nowhere has passed: whole from a good grid, nothing from one with a line cut near its end.
TEST_F(ConversionPassTest, ATableTooLargeToHoldIsCheckedBeforeItGoesToAPipe) {
    examples::GridShape shape = examples::ShapeOf(1800, -179.9, 0.2, 1400, -69.95, 0.1);
    shape.labels = false;
    std::vector<std::string> lines = examples::SplitLines(
        examples::MakeGridText(shape, [](int i, int j) { return std::to_string((i * 7 + j * 3) % 1000); }));
    MemorySink table;
    Recorder quiet;
    RunConversionPass(examples::JoinLines(lines), table, {}, flags, format, quiet);
    ASSERT_GT(table.bytes.size(), std::size_t{64} << 20) << "the table must not fit what is held";
    const std::string pipe = (dir / "pipe").string();
    const std::string input = dir.Write("in.txt", examples::JoinLines(lines));
    {
        testing::PipeReader reader(pipe);
        RunConversionPass(input, pipe, {}, flags, format, progress);
        EXPECT_TRUE(reader.Bytes() == table.bytes)
            << reader.Bytes().size() << " bytes of " << table.bytes.size();
    }
    fs::remove(pipe);
    lines[lines.size() - 2].resize(30);
    dir.Write("in.txt", examples::JoinLines(lines));
    testing::PipeReader reader(pipe);
    EXPECT_THROW(RunConversionPass(input, pipe, {}, flags, format, progress), ConversionError);
    EXPECT_EQ(reader.Bytes().size(), 0u);
}
#endif

TEST_F(ConversionPassTest, InMemoryRunWritesTheSameBytes) {
    const std::string text = examples::MakeGridText();
    MemorySink sink;
    Recorder quiet;
    flags.Ignore999 = true;
    RunConversionPass(text, sink, {}, flags, format, quiet);
    EXPECT_TRUE(sink.closed);
    EXPECT_EQ(sink.bytes, Run(text));
}

}  // namespace
}  // namespace varnolt
