// What differs on Windows: folder separators and drive letters in names, letter case, names beyond the
// ANSI code page, and the replacement of an existing table. Built for Windows only, run under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grid_generator.h"
#include "output_naming.h"
#include "tool_platform.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

struct PlacedName {
    const char* directory;
    const char* input;
    const char* output;
};

void PrintTo(const PlacedName& c, std::ostream* os) {
    *os << "'" << c.input << "' in '" << c.directory << "'";
}

class NameInFolder : public ::testing::TestWithParam<PlacedName> {};

TEST_P(NameInFolder, BothSeparatorsAndDrivesEndAFolder) {
    EXPECT_EQ(DerivedOutputNameIn(GetParam().directory, GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Names, NameInFolder,
                         ::testing::Values(PlacedName{"out", "data\\2005\\day001.epr", "out\\day001.txt"},
                                           PlacedName{"out", "data/2005/day001.epr", "out\\day001.txt"},
                                           PlacedName{"out\\", "day001.epr", "out\\day001.txt"},
                                           PlacedName{"out/", "day001.epr", "out/day001.txt"},
                                           PlacedName{"C:\\tables", "D:day001.epr", "C:\\tables\\day001.txt"},
                                           PlacedName{"C:", "..\\x.ept", "C:x.txt"}));

TEST(SameFile, LetterCaseSeparatorsAndHardLinks) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", "grid");
    WriteBytes(dir / "other.epr", "grid");
    fs::create_hard_link(dir / "day001.epr", dir / "hard.epr");
    const std::string base = platform::TextFromPath(dir.Path());
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "\\DAY001.EPR"));
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "/sub/../Day001.epr"));
    EXPECT_TRUE(SameFile(base + "\\missing.txt", base + "\\MISSING.TXT")) << "one name, before it exists";
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "\\hard.epr"));
    EXPECT_FALSE(SameFile(base + "\\day001.epr", base + "\\other.epr"));
}

TEST(Tool, NamesWithAccentsAndBlanksInFoldersAndFiles) {
    TempDir dir;
    fs::create_directory(dir / "été 2005");
    WriteBytes(dir / "été 2005/données du jour.epr", RegularGrid());
    const ToolRun beside = RunTool({"été 2005\\données du jour.epr"}, dir.Path());
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(ReadBytes(dir / "été 2005/données du jour.txt"), RegularTable());

    const ToolRun elsewhere = RunTool({"-d", "tableaux à part", "été 2005/données du jour.epr"}, dir.Path());
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(Listing(dir / "tableaux à part"), std::vector<std::string>{"données du jour.txt"});
    EXPECT_EQ(ReadBytes(dir / "tableaux à part/données du jour.txt"), RegularTable());

    const ToolRun missing = RunTool({"absent é.epr"}, dir.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open input file 'absent é.epr': No such file or directory"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"tableaux à part", "été 2005"}));
}

TEST(Tool, ExistingTableRefusedWithoutForceAndReplacedWholeWithIt) {
    TempDir dir;
    WriteBytes(dir / "jour é.epr", RegularGrid());
    WriteBytes(dir / "jour é.txt", "an older table\r\n");
    const ToolRun refused = RunTool({"jour é.epr"}, dir.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("'jour é.txt' exists; --force replaces it"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(dir / "jour é.txt"), "an older table\r\n");

    const ToolRun forced = RunTool({"-f", "jour é.epr"}, dir.Path());
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadBytes(dir / "jour é.txt"), RegularTable());
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"jour é.epr", "jour é.txt"}))
        << "no temporary file left";
}

TEST(Tool, TableHeldOpenByAnotherProgramIsKeptAndTheRunFails) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    WriteBytes(dir / "day001.txt", "an older table\r\n");
    // Open as a spreadsheet holds a file: others may read it, but not write, rename or delete it.
    const HANDLE held = ::CreateFileW((dir / "day001.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ToolRun run = RunTool({"-f", "day001.epr"}, dir.Path());
    ::CloseHandle(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write output file 'day001.txt'"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir / "day001.txt"), "an older table\r\n");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "day001.txt"}))
        << "no temporary file left";
}

TEST(Tool, CubeNeedsNetcdfWhichTheWindowsBuildLeavesOut) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const ToolRun run = RunTool({"--cube", "days.nc", "day001.epr"}, dir.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--cube needs NetCDF, which this build of varnolt-convert lacks"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day001.epr"});
}

TEST(Tool, OutputThatIsTheInputInOtherLetterCaseIsRefused) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    for (const char* output : {"DAY001.EPR", "Day001.epr", ".\\DAY001.epr"}) {
        const ToolRun run = RunTool({"-f", "-o", output, "day001.epr"}, dir.Path());
        EXPECT_EQ(run.status, 2) << output;
        EXPECT_NE(run.err.find("input file itself"), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(dir / "day001.epr"), RegularGrid()) << output;
    }
    // Two inputs whose tables differ in letter case alone would land on one file.
    WriteBytes(dir / "other.epr", RegularGrid());
    const ToolRun both = RunTool({"-d", "out", "day001.epr", "sub\\..\\DAY001.epr"}, dir.Path());
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("would both be written"), std::string::npos) << both.err;
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "other.epr"}));
}

TEST(Tool, WildcardsOutsideQuotesNameTheMatchingFiles) {
    TempDir dir;
    fs::create_directory(dir / "data");
    for (const char* name : {"data/day002.epr", "data/day001.epr", "data/day003.ept"}) {
        WriteBytes(dir / name, RegularGrid());
    }
    fs::create_directory(dir / "data/folder.epr");
    const ToolRun run = RunTool({"-d", "out", "data\\*.epr"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"day001.txt", "day002.txt"}));
    EXPECT_NE(run.err.find("converted 2 of 2 files"), std::string::npos) << run.err;

    // Quoted (the blank makes the test's command line quote it), a wildcard is part of the name.
    const ToolRun quoted = RunTool({"-d", "out", "data/day *.epr"}, dir.Path());
    EXPECT_EQ(quoted.status, 1);
    EXPECT_NE(quoted.err.find("'data/day *.epr'"), std::string::npos) << quoted.err;
    // A wildcard that matches nothing stays as it was written.
    const ToolRun none = RunTool({"-d", "out", "data/*.xyz"}, dir.Path());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("'data/*.xyz'"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace varnolt::cli::testing
