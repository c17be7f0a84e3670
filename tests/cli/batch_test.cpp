// Batches: planning, mixed outcomes, standard output, interruption, progress display.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "grid_generator.h"
#include "progress_display.h"
#include "tool_platform.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

// `name` in the folder `folder`, joined as the tool joins them.
std::string In(const std::string& folder, const std::string& name) {
    // Only the last separator is the platform's. Separators already inside `folder` stay as given,
    // so "out/tables" keeps its slash.
    return folder + platform::kPreferredSeparator + name;
}

// One row of the planning table. `outputs` holds the expected job outputs in the order of
// `inputs`, so a row expecting success must list one output for each input.
struct PlanCase {
    const char* name;
    std::vector<std::string> inputs;
    // The first member is the output given outright, where "-" means standard output, and the
    // second is the output directory. With `{}` neither is set and each table goes beside its
    // input.
    OutputChoice choice;
    std::vector<std::string> outputs;  // empty: refused
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class Planning : public ::testing::TestWithParam<PlanCase> {};

// Checks the plan alone, without running the tool: PlanBatch works from the names, and none of the
// inputs listed below is created here.
TEST_P(Planning, OutputsOrRefusal) {
    const PlanCase& c = GetParam();
    const BatchPlan plan = PlanBatch(c.inputs, c.choice);
    // A refusal is recognised by a non-empty error. Its wording is left open, and the jobs of a
    // refused plan are not looked at.
    if (c.outputs.empty()) {
        EXPECT_FALSE(plan.error.empty());
        return;
    }
    EXPECT_TRUE(plan.error.empty()) << plan.error;
    std::vector<std::string> outputs;
    for (const FileJob& job : plan.jobs) {
        outputs.push_back(job.output);
    }
    // Comparing whole vectors fixes the number of jobs and their order as well as the names.
    EXPECT_EQ(outputs, c.outputs);
}

// The table's name comes from replacing the last three characters of the input's own name with
// "txt": "a/x.epr" gives "a/x.txt", and "abc" gives just "txt". Clashes are found across spellings
// too, so "x.epr" and "./x.ept" are refused because both lead to the same x.txt.
INSTANTIATE_TEST_SUITE_P(
    Cases, Planning,
    ::testing::Values(
        PlanCase{"beside", {"a/x.epr", "b/y.ept"}, {}, {"a/x.txt", "b/y.txt"}},
        PlanCase{"directory",
                 {"a/x.epr", "b/y.ept"},
                 {std::nullopt, "out"},
                 {In("out", "x.txt"), In("out", "y.txt")}},
        PlanCase{"single to standard output", {"x.epr"}, {"-", std::nullopt}, {"-"}},
        PlanCase{"same name from two folders", {"a/x.epr", "b/x.ept"}, {std::nullopt, "out"}, {}},
        PlanCase{"same name by two spellings", {"x.epr", "./x.ept"}, {}, {}},
        PlanCase{"one input twice", {"x.epr", "x.epr"}, {}, {}},
        PlanCase{"a table over another input", {"x.epr", "x.txt"}, {}, {}},
        // An own name of three characters or fewer: beside it the name would reach into the
        // folder's; in a folder of its own the name is "txt".
        PlanCase{"short own name", {"a/x.epr", "sub/abc"}, {}, {}},
        PlanCase{"short own name into a folder", {"sub/abc"}, {std::nullopt, "out"}, {In("out", "txt")}},
        // A file that is its own table is refused on its own when converted, not as a batch.
        PlanCase{"own table", {"x.txt", "y.epr"}, {}, {"x.txt", "y.txt"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique. A new case should therefore be named with letters, digits and spaces only, and
        // differ from the others after this replacement.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Summary, CountsRowsFailuresAndTheUnconverted) {
    BatchResult result;
    // Each entry holds the outcome, the rows and the error text. The rows add up to 51,840 +
    // 1,000,000 = 1,051,840, and Failed and Refused both count as failed, which gives 2.
    result.files = {{Outcome::Converted, 51840, {}},
                    {Outcome::Failed, 0, "x"},
                    {Outcome::Converted, 1000000, {}},
                    {Outcome::Refused, 0, "y"}};
    result.seconds = 3.21;
    EXPECT_EQ(Summary(result), "converted 2 of 4 files, 1,051,840 rows, in 3.2 s; 2 failed");
    // An interrupted file raises the total from 4 to 5 but is reported as not converted, so the
    // count of failures stays at 2.
    result.files.push_back({Outcome::Interrupted, 0, {}});
    result.interrupted = true;
    EXPECT_EQ(Summary(result),
              "interrupted: converted 2 of 5 files, 1,051,840 rows, in 3.2 s; 2 failed; 1 not converted");
}

TEST(ProgressBar, LineFitsTheTerminalAndTellsTheFigures) {
    // The arguments are files done, files in all, failures, rows, seconds elapsed and terminal
    // width. 120 files in 3.0 s make 40.0 files/s, so the remaining 246 need about 6.15 s, shown
    // as 0:06.
    const std::string line = ProgressBar::Format(120, 366, 1, 6220800, 3.0, 100);
    // The bar has 30 cells between its brackets. 120/366 of 30 is about 9.8, rounded down to 9
    // filled cells, which leaves 21 empty ones.
    const std::string bar = std::string(1, '[').append(9, '#').append(21, '-').append(1, ']');
    EXPECT_EQ(line.substr(0, 32), bar);
    EXPECT_NE(line.find(" 120/366 files, 1 failed, 6,220,800 rows, 40.0 files/s, 0:06 left"),
              std::string::npos)
        << line;
    // The line must stay at least one column short of the width: 99 characters for 100 columns, 39
    // for 40.
    EXPECT_LE(line.size(), 99u);
    EXPECT_LE(ProgressBar::Format(1, 2, 0, 10, 1.0, 40).size(), 39u);
    // With no file finished there is no rate to estimate from, so no remaining time may be shown.
    EXPECT_EQ(ProgressBar::Format(0, 5, 0, 0, 0.5, 100).find("left"), std::string::npos);
}

// The parameter is the number passed to -j, so that one job and several must give the same
// results.
class MixedBatch : public ::testing::TestWithParam<int> {};

TEST_P(MixedBatch, GoodFilesConvertedFailuresNamed) {
    TempDir dir;
    WriteBytes(dir / "good1.epr", RegularGrid());
    WriteBytes(dir / "good2.ept", RegularGrid());
    // The first 4000 bytes of a grid stand for a truncated input. It must fail without leaving a
    // partial short.txt behind.
    WriteBytes(dir / "short.epr", RegularGrid().substr(0, 4000));
    WriteBytes(dir / "taken.epr", RegularGrid());
    // The output of taken.epr exists already, and without -f the tool must refuse that file and
    // keep these bytes.
    WriteBytes(dir / "taken.txt", "kept");
    const ToolRun run = RunTool(
        {"-j", std::to_string(GetParam()), "good1.epr", "missing.epr", "short.epr", "taken.epr", "good2.ept"},
        dir.Path());
    // Status 1 means the batch ran but some files failed. A batch refused as a whole ends with 2,
    // as the tests below check.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadBytes(dir / "good1.txt"), RegularTable());
    EXPECT_EQ(ReadBytes(dir / "good2.txt"), RegularTable());
    EXPECT_EQ(ReadBytes(dir / "taken.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir / "short.txt"));
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    // Only the two converted files count: 2 × 51,840 = 103,680 rows. The three failures are the
    // missing, the truncated and the refused file.
    EXPECT_NE(run.err.find("converted 2 of 5 files, 103,680 rows, in "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; 3 failed\n"), std::string::npos) << run.err;
    for (const char* name : {"'missing.epr'", "'short.epr'", "'taken.epr'"}) {
        EXPECT_NE(run.err.find(name), std::string::npos) << name << " not named in\n" << run.err;
    }
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "a progress bar without a terminal";
    EXPECT_TRUE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, MixedBatch, ::testing::Values(1, 3));

TEST(Batch, QuietPrintsFailuresOnly) {
    TempDir dir;
    WriteBytes(dir / "good.epr", RegularGrid());
    const ToolRun ok = RunTool({"-q", "good.epr"}, dir.Path());
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err, "");
    // The first run left good.txt behind, so -f is needed here. Without it good.epr would be
    // refused too, and the exact comparison of the error output would fail.
    const ToolRun failed = RunTool({"-q", "-f", "good.epr", "missing.epr"}, dir.Path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(
        failed.err,
        "varnolt-convert: cannot convert 'missing.epr': cannot open input file 'missing.epr': No such file "
        "or directory\n");
}

TEST(Batch, OutputDirectoryCreatedAndCollisionsRefusedBeforeWriting) {
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    WriteBytes(dir / "a/day001.epr", RegularGrid());
    WriteBytes(dir / "b/day001.ept", RegularGrid());
    const ToolRun clash = RunTool({"-d", "out/tables", "a/day001.epr", "b/day001.ept"}, dir.Path());
    // Both inputs lead to day001.txt in the same directory, so the plan is refused before any file
    // is converted.
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find(In("out/tables", "day001.txt")), std::string::npos) << clash.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "the directory is created only for a batch that runs";

    const ToolRun run = RunTool({"-d", "out/tables", "a/day001.epr"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir / "out/tables/day001.txt"), RegularTable());
    // The exact listing also shows that no temporary file stays beside the table.
    EXPECT_EQ(Listing(dir / "out/tables"), std::vector<std::string>{"day001.txt"});
}

TEST(Batch, StandardOutputCarriesTheTableAlone) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const ToolRun run = RunTool({"-o", "-", "day001.epr"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, RegularTable());
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day001.epr"});
    // Several inputs cannot share standard output, so this is refused with status 2 like other
    // batches that cannot be planned.
    EXPECT_EQ(RunTool({"-o", "-", "day001.epr", "day001.epr"}, dir.Path()).status, 2);
}

#ifndef _WIN32
// Signals and terminals of POSIX; a Windows console's Ctrl+C cannot be sent to a process without one.
// `count` inputs named day001.ept ... as hard links of one regular grid.
std::vector<std::string> LinkedInputs(const fs::path& dir, int count) {
    // The grid is written once and every input is a link to it, so hundreds of inputs need the
    // space of one. The returned names are relative to `dir`, and grid.src itself is not among
    // them.
    WriteBytes(dir / "grid.src", RegularGrid());
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "day%03d.ept", i);
        fs::create_hard_link(dir / "grid.src", dir / name);
        names.push_back(name);
    }
    return names;
}

// The parameter is the number of the signal sent to the tool.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, BatchLeavesCompleteTablesOnly) {
    TempDir dir;
    std::vector<std::string> args = {"-j", "2", "-d", "out"};
    // There must be enough inputs for the batch to be still running when the signal arrives.
    const std::vector<std::string> inputs = LinkedInputs(dir.Path(), 400);
    args.insert(args.end(), inputs.begin(), inputs.end());
    ToolProcess tool(args, dir.Path(), dir.Path());
    // Interrupt once the batch is well under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::error_code ignored;
        // The directory appears only after the tool has started, so it is tested before being
        // listed. The error_code overload keeps a failed check from throwing, and the loop simply
        // tries again.
        if (fs::exists(dir / "out", ignored) && Listing(dir / "out").size() >= 4) {
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the batch did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tool.Signal(GetParam());
    const ToolRun run = tool.Wait();
    // The status follows the shell convention of 128 plus the signal number, for example 130 for
    // SIGINT, which is 2.
    EXPECT_EQ(run.status, 128 + GetParam()) << run.err;
    EXPECT_NE(run.err.find("interrupted: converted "), std::string::npos) << run.err;
    const std::vector<std::string> left = Listing(dir / "out");
    // If all 400 tables were there, the signal would have come too late and the checks below would
    // prove nothing about interruption.
    EXPECT_LT(left.size(), inputs.size()) << "the batch ended before the interruption";
    for (const std::string& name : left) {
        ASSERT_NE(name.front(), '.') << "a temporary file was left: " << name;
        EXPECT_EQ(ReadBytes(dir / "out" / name), RegularTable()) << name << " is not complete";
    }
    // The summary must agree with the directory: each table counted as converted is there, and no
    // uncounted one was left.
    EXPECT_NE(run.err.find("converted " + std::to_string(left.size()) + " of 400 files"), std::string::npos)
        << run.err;
}

// Ctrl+C, and a termination or hang-up handled the same way.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(Batch, ProgressBarOnATerminal) {
    TempDir dir;
    // A pseudo-terminal stands in for a real one: the test reads at the master end what the tool
    // writes to the slave end. O_NOCTTY keeps it from becoming the test's controlling terminal.
    // The slave can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    std::vector<std::string> args = {"-j", "1", "-d", "out"};
    const std::vector<std::string> inputs = LinkedInputs(dir.Path(), 20);
    args.insert(args.end(), inputs.begin(), inputs.end());
    // The 21st input does not exist, so the run has a failure to report while the bar is in use.
    args.push_back("missing.epr");
    std::string screen;
    // Holding the terminal open until the tool has it makes the reader see its end when the tool exits.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // The tool must be started before the test closes its own slave descriptor. That descriptor
    // must then be closed, or the reader would wait forever after the tool exits.
    ToolProcess tool(args, dir.Path(), dir.Path(), terminal);
    ::close(slave);
    // The output is drained while the tool runs, because a terminal buffers little and a full one
    // would block the tool and with it Wait. The loop stops on zero and on an error alike, since
    // Linux reports the closed slave end as EIO. `screen` belongs to this thread until the join.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(master, buffer, sizeof buffer)) > 0) {
            screen.append(buffer, static_cast<std::size_t>(got));
        }
    });
    EXPECT_EQ(tool.Wait().status, 1);
    reader.join();  // the read ends once no process holds the terminal
    ::close(master);
    // A carriage return and the erase-to-end-of-line sequence come before the bar, so each drawing
    // replaces the last one. The final "[" is the bar's own bracket.
    EXPECT_NE(screen.find("\r\033[K["), std::string::npos) << screen;
    // Drawn at least once, when the batch starts, whatever the speed of the machine.
    EXPECT_TRUE(std::regex_search(screen, std::regex("\r\x1b\\[K\\[[#-]+\\] [0-9]+/21 files, [0-9,]+ rows")))
        << screen;
    // The bar is cleared before the summary, which stands on a line of its own.
    EXPECT_NE(screen.find("\r\033[Kvarnolt-convert: converted 20 of 21 files"), std::string::npos) << screen;
    EXPECT_NE(screen.find("cannot convert 'missing.epr'"), std::string::npos) << screen;
}
#endif

}  // namespace
}  // namespace varnolt::cli::testing
