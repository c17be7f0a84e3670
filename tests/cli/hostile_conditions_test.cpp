// varnolt-convert under conditions a run meets outside the happy path, run as a process: a full disk, an
// endless input, a file of a huge first line, two stop requests while a read waits, a NUL byte in a grid.
// Whatever happens, a clear message, the right exit status and no file left half-written or hidden.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "grid_generator.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;
using examples::GridShape;

// The 288 x 180 ozone grid of day `day` of March 2006, its first line `extra` bytes longer than usual.
std::string Day(int day, std::size_t extra = 0) {
    char line[96];
    std::snprintf(line, sizeof line, " Day: %d Mar %2d, 2006 EP/TOMS    OZONE    GEN:06.100 ", 59 + day, day);
    GridShape shape;
    shape.dateLine = std::string(line) + std::string(extra, ' ');
    return examples::MakeGridText(shape,
                                  [day](int i, int j) { return std::to_string(200 + (i + j + day) % 300); });
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Tables and site series on a disk with no room: exit 1, the output named with the cause, nothing left.
struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;  // the output is "full/out"
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsNamingTheOutputAndLeavesNothing) {
    TempDir dir;
    SmallFileSystem small;
    if (!small.Mounted()) {
        GTEST_SKIP() << small.Why();
    }
    fs::create_directory_symlink(small.Path(), dir / "full");
    WriteBytes(dir / "d1.ept", Day(1));
    WriteBytes(dir / "d2.ept", Day(2));
    small.LeaveFree(0);
    const ToolRun run = RunTool(GetParam().args, dir.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "'full/out'")) << run.err;
    EXPECT_TRUE(Has(run.err, "No space left on device")) << run.err;
    EXPECT_EQ(Listing(small.Path()), std::vector<std::string>{"filler"});
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDisk,
    ::testing::Values(FullDiskCase{"table", {"-o", "full/out", "d1.ept"}},
                      FullDiskCase{"decoded_table", {"--decode", "-o", "full/out", "d1.ept"}},
                      FullDiskCase{"sites", {"--site", "10,10", "-o", "full/out", "d1.ept", "d2.ept"}}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// An endless device and a file past the size limit are refused, without reading on without end.
TEST(HugeInput, RefusedPastTheLimitWithItsSize) {
    TempDir dir;
    {
        std::FILE* sparse = std::fopen((dir / "huge.ept").c_str(), "wb");
        ASSERT_NE(sparse, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(sparse), std::int64_t{300} << 20), 0);
        std::fclose(sparse);
    }
    for (const std::string input : {"/dev/zero", "huge.ept"}) {
        const ToolRun run = RunTool({"-o", "z.txt", input}, dir.Path());
        EXPECT_EQ(run.status, 1) << input << ": " << run.err;
        EXPECT_TRUE(Has(run.err, "'" + input + "' is larger than 256 MiB")) << run.err;
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"huge.ept"});
    }
}

// An endless input costs no more memory than the limit and a little, whatever reads it: a table, --info,
// and the head and the whole of a file of a site series (the peak as the system measured it).
TEST(HugeInput, EndlessInputHoldsNoMoreThanTheLimit) {
    TempDir dir;
    constexpr long kBoundKilobytes = (256 + 32) * 1024;
    // AddressSanitizer's allocator keeps freed memory in quarantine and adds its own to every block: the
    // peak is the ordinary build's matter, the refusal every build's.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kPeakMeasured = false;
#else
    constexpr bool kPeakMeasured = true;
#endif
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "z.txt", "/dev/zero"},
          {"--info", "/dev/zero"},
          {"--site", "0,0", "--date", "2005-01-01", "-o", "s.csv", "/dev/zero"}}) {
        const ToolRun run = RunTool(args, dir.Path());
        EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
        EXPECT_TRUE(Has(run.err, "larger than 256 MiB")) << run.err;
        EXPECT_GT(run.peakKilobytes, 0);
        if (kPeakMeasured) {
            EXPECT_LT(run.peakKilobytes, kBoundKilobytes) << args[0];
        }
    }
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

// A first line of 5,000 characters: the series read the whole line before they read the file.
TEST(LongFirstLine, SitesReadEveryFile) {
    TempDir dir;
    WriteBytes(dir / "d1.ept", Day(1, 5000));
    WriteBytes(dir / "d2.ept", Day(2, 5000));
    const ToolRun run = RunTool({"--site", "10,10,here", "d1.ept", "d2.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "here,2006-03-01,")) << run.out;
    EXPECT_TRUE(Has(run.out, "here,2006-03-02,")) << run.out;
}

// Two stop requests while a read waits on a stalled input: the second ends the run at once, and the
// series' temporary file goes with it.
TEST(TwoStopRequests, SitesLeaveNoTemporaryFile) {
    TempDir dir;
    WriteBytes(dir / "d1.ept", Day(1));
    const HeldPipe stalled(dir / "d2.ept", Day(2).substr(0, 8192));
    const ToolRun run = StopTwiceWhileAReadWaits({"--site", "10,10", "-o", "series.csv", "d1.ept", "d2.ept"},
                                                 dir.Path(), ".series.csv.");
    EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
    EXPECT_EQ(HiddenNames(dir.Path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "series.csv"));
}

// A NUL byte ends the text of a file: the message says where it stands, and --info cuts a long line.
TEST(Messages, NulByteNamedWhereItStands) {
    TempDir dir;
    std::string grid = Day(1);
    const std::size_t line4 = grid.find('\n', grid.find('\n', grid.find('\n') + 1) + 1) + 1;
    grid[line4 + 5] = '\0';
    WriteBytes(dir / "nul.ept", grid);
    const ToolRun run = RunTool({"-o", "t.txt", "nul.ept"}, dir.Path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "NUL byte at line 4, column 6")) << run.err;
}

TEST(Messages, InfoCutsALongFirstLine) {
    TempDir dir;
    const std::string grid = Day(1, 5000);
    const std::size_t length = grid.find_first_of("\r\n");
    WriteBytes(dir / "long.ept", grid);
    const ToolRun run = RunTool({"--info", "long.ept"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    char grouped[32];
    std::snprintf(grouped, sizeof grouped, "%zu,%03zu", length / 1000, length % 1000);
    EXPECT_TRUE(Has(run.out, "... (the first 200 of " + std::string(grouped) + " characters)")) << run.out;
    EXPECT_LT(run.out.size(), 3000u) << run.out;
}

}  // namespace
}  // namespace varnolt::cli::testing
