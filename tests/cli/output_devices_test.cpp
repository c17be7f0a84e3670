// Outputs that cannot take a byte back (standard output, /dev/stdout and /dev/stderr, a link to them, a
// pipe, a terminal), and standard output open on an input, run as a user runs the tool: a good file gives
// them the bytes a regular file gets, a cut or damaged one gives them nothing, and no input is written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device_readers.h"
#include "grid_generator.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

using varnolt::testing::PipeReader;
using varnolt::testing::PseudoTerminal;

// An output that is no regular file, and where the test finds what it got.
enum class Device {
    Dash,              // -o -, standard output a regular file
    DashToTerminal,    // -o -, standard output a terminal
    DevStdout,         // -o /dev/stdout, standard output a regular file
    LinkToDevStdout,   // -o a link to /dev/stdout
    DevStderr,         // -o /dev/stderr, standard error a regular file
    Pipe,              // -o a named pipe that a program reads
    TerminalByItsName  // -o /dev/pts/N
};

struct DeviceCase {
    const char* name;
    Device device;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

// The text without the tool's own lines ("varnolt-convert: ..."), which share standard error with a table
// written to /dev/stderr.
std::string WithoutMessages(const std::string& text) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 17, "varnolt-convert: ") != 0) {
            kept.append(text, at, next - at);
        }
        at = next;
    }
    return kept;
}

struct Caught {
    ToolRun run;
    std::string bytes;  // what the device got
};

// Runs the tool in `dir` with `args`, in which "OUT" stands for the device's name.
Caught RunInto(Device device, std::vector<std::string> args, const fs::path& dir) {
    std::string name;
    switch (device) {
        case Device::Dash:
        case Device::DashToTerminal:
            name = "-";
            break;
        case Device::DevStdout:
            name = "/dev/stdout";
            break;
        case Device::LinkToDevStdout:
            if (!fs::is_symlink(dir / "to-stdout")) {
                fs::create_symlink("/dev/stdout", dir / "to-stdout");
            }
            name = "to-stdout";
            break;
        case Device::DevStderr:
            name = "/dev/stderr";
            break;
        case Device::Pipe:
            name = "pipe";
            break;
        case Device::TerminalByItsName:
            break;
    }
    std::unique_ptr<PseudoTerminal> terminal;
    if (device == Device::DashToTerminal || device == Device::TerminalByItsName) {
        terminal = std::make_unique<PseudoTerminal>();
        if (device == Device::TerminalByItsName) {
            name = terminal->Path();
        }
    }
    std::unique_ptr<PipeReader> pipe;
    if (device == Device::Pipe) {
        fs::remove(dir / "pipe");
        pipe = std::make_unique<PipeReader>(dir / "pipe");
    }
    for (std::string& arg : args) {
        if (arg == "OUT") {
            arg = name;
        }
    }
    Caught caught;
    if (device == Device::DashToTerminal) {
        ToolProcess process(args, dir, fs::temp_directory_path(), {}, terminal->Path());
        caught.run = process.Wait();
    } else {
        caught.run = RunTool(args, dir);
    }
    switch (device) {
        case Device::Dash:
        case Device::DevStdout:
        case Device::LinkToDevStdout:
            caught.bytes = caught.run.out;
            break;
        case Device::DevStderr:
            caught.bytes = WithoutMessages(caught.run.err);
            break;
        case Device::Pipe:
            caught.bytes = pipe->Bytes();
            break;
        case Device::DashToTerminal:
        case Device::TerminalByItsName:
            caught.bytes = terminal->Screen();
            break;
    }
    return caught;
}

// The regular file with the text of line `line` (1-based) cut after `keep` characters, and the rest of the
// file kept: damage found only when the walk comes to it, long after the first rows.
std::string WithLineCut(const std::string& text, std::size_t line, std::size_t keep) {
    std::vector<std::string> lines = examples::SplitLines(text);
    lines.at(line - 1).resize(keep);
    return examples::JoinLines(lines);
}

constexpr const char* kSiteDate = "1997-01-01";

// The regular grid without a date in its first line, so that links to it under dated names make a series.
const std::string& UndatedGrid() {
    static const std::string text = [] {
        examples::GridShape shape;
        shape.dateLine = " EP/TOMS    REFLECTIVITY ";
        return examples::MakeGridText(shape);
    }();
    return text;
}

class DeviceOutput : public ::testing::TestWithParam<DeviceCase> {};

// A table and a site series from a good file, a file cut inside its last line, and one with a line cut
// inside its values near the end: the good one as a regular file gets it, the others nothing and status 1.
TEST_P(DeviceOutput, GetsTheWholeOutputOrNothing) {
    const Device device = GetParam().device;
    TempDir dir;
    WriteBytes(dir / "good.epr", RegularGrid());
    WriteBytes(dir / "cut.epr", RegularGrid().substr(0, RegularGrid().size() - 40));
    WriteBytes(dir / "damaged.epr", WithLineCut(RegularGrid(), 2101, 30));
    const ToolRun sites = RunTool({"-q", "--site", "10,20,here", "--site", "-45,-100", "--date", kSiteDate,
                                   "-o", "sites.csv", "good.epr"},
                                  dir.Path());
    ASSERT_EQ(sites.status, 0) << sites.err;
    const std::string series = ReadBytes(dir / "sites.csv");

    for (const char* input : {"good.epr", "cut.epr", "damaged.epr"}) {
        const bool good = std::string(input) == "good.epr";
        const Caught table = RunInto(device, {"-q", "-o", "OUT", input}, dir.Path());
        EXPECT_EQ(table.run.status, good ? 0 : 1) << input << ": " << table.run.err;
        EXPECT_TRUE(table.bytes == (good ? RegularTable() : std::string()))
            << input << ": " << table.bytes.size() << " bytes: " << table.bytes.substr(0, 80);

        const Caught site = RunInto(
            device,
            {"-q", "--site", "10,20,here", "--site", "-45,-100", "--date", kSiteDate, "-o", "OUT", input},
            dir.Path());
        EXPECT_EQ(site.run.status, good ? 0 : 1) << input << ": " << site.run.err;
        EXPECT_EQ(site.bytes, good ? series : std::string()) << input;
    }
    EXPECT_EQ(HiddenNames(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Tool, DeviceOutput,
                         ::testing::Values(DeviceCase{"Dash", Device::Dash},
                                           DeviceCase{"DashToATerminal", Device::DashToTerminal},
                                           DeviceCase{"DevStdout", Device::DevStdout},
                                           DeviceCase{"LinkToDevStdout", Device::LinkToDevStdout},
                                           DeviceCase{"DevStderr", Device::DevStderr},
                                           DeviceCase{"PipeWithAReader", Device::Pipe},
                                           DeviceCase{"TerminalByItsName", Device::TerminalByItsName}),
                         [](const auto& info) { return std::string(info.param.name); });

// A site series of several files, the last one damaged: the rows of the good ones before it are not let
// out either.
TEST(DeviceOutput, ASeriesFailingAtItsLastFileWritesNothing) {
    TempDir dir;
    WriteBytes(dir / "good.epr", UndatedGrid());
    std::vector<std::string> args = {"-q", "--site", "0,0", "-o", "-"};
    for (const std::string& name : DatedLinks(dir.Path(), dir / "good.epr", 30)) {
        args.push_back(name);
    }
    const ToolRun whole = RunTool(args, dir.Path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 31);
    WriteBytes(dir / "x_20020101.txt", WithLineCut(UndatedGrid(), 2101, 30));
    args.push_back("x_20020101.txt");
    const ToolRun failed = RunTool(args, dir.Path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("no series was written"), std::string::npos) << failed.err;
}

// A table larger than what is held in memory (64 MiB) goes out once the whole file has been checked: whole
// from a good file, nothing from one damaged at its end.
TEST(DeviceOutput, ATableTooLargeToHoldIsCheckedFirst) {
    TempDir dir;
    examples::GridShape shape = examples::ShapeOf(1800, -179.9, 0.2, 1400, -69.95, 0.1);
    shape.labels = false;
    const std::string grid =
        examples::MakeGridText(shape, [](int i, int j) { return std::to_string((i * 7 + j * 3) % 1000); });
    WriteBytes(dir / "big.txt", grid);
    const std::vector<std::string> lines = examples::SplitLines(grid);
    WriteBytes(dir / "bad.txt", WithLineCut(grid, lines.size() - 2, 30));
    ASSERT_EQ(RunTool({"-q", "-o", "big.tab", "big.txt"}, dir.Path()).status, 0);
    const std::string table = ReadBytes(dir / "big.tab");
    ASSERT_GT(table.size(), std::size_t{64} << 20) << "the table must not fit what is held";
    fs::remove(dir / "big.tab");

    const Caught good = RunInto(Device::Pipe, {"-q", "-o", "OUT", "big.txt"}, dir.Path());
    EXPECT_EQ(good.run.status, 0) << good.run.err;
    EXPECT_TRUE(good.bytes == table) << good.bytes.size() << " bytes of " << table.size();
    const Caught bad = RunInto(Device::Pipe, {"-q", "-o", "OUT", "bad.txt"}, dir.Path());
    EXPECT_EQ(bad.run.status, 1);
    EXPECT_EQ(bad.bytes.size(), 0u);
}

// Standard output open on an input, appended to (">> in.epr") or written from its start ("1<> in.epr"):
// whatever would write there is refused with status 2 and the input stays as it was, for one input and
// for several; what writes nothing there runs.
struct SelfCase {
    const char* name;
    std::vector<std::string> args;
    bool append;
    int status;
    const char* says;  // part of the refusal
};

void PrintTo(const SelfCase& c, std::ostream* os) {
    *os << c.name;
}

class StandardOutputOnAnInput : public ::testing::TestWithParam<SelfCase> {};

TEST_P(StandardOutputOnAnInput, NeverWritesIntoIt) {
    const SelfCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "in.epr", UndatedGrid());
    WriteBytes(dir / "other.epr", UndatedGrid());
    // A series of dated names, all hard links to the input.
    DatedLinks(dir.Path(), dir / "in.epr", 3);
    ToolProcess process(c.args, dir.Path(), fs::temp_directory_path(), {}, (dir / "in.epr").string(),
                        c.append);
    const ToolRun run = process.Wait();
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(ReadBytes(dir / "in.epr") == UndatedGrid()) << "the input was written to";
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(HiddenNames(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Tool, StandardOutputOnAnInput,
    ::testing::Values(
        SelfCase{"TableAppended", {"-o", "-", "in.epr"}, true, 2, "standard output is the input file itself"},
        SelfCase{
            "TableWrittenOver", {"-o", "-", "in.epr"}, false, 2, "standard output is the input file itself"},
        SelfCase{"TableToDevStdout", {"-o", "/dev/stdout", "in.epr"}, true, 2, "is the input file itself"},
        SelfCase{"InfoOfSeveral",
                 {"--info", "other.epr", "in.epr"},
                 true,
                 2,
                 "standard output is the input file 'in.epr'; nothing was written"},
        SelfCase{"SiteSeries",
                 {"--site", "0,0", "--date", "1997-01-01", "in.epr"},
                 false,
                 2,
                 "standard output is the input file 'in.epr'"},
        SelfCase{"SiteSeriesOfLinkedNames",
                 {"--site", "0,0", "x_20010101.txt", "x_20010102.txt", "x_20010103.txt"},
                 true,
                 2,
                 "standard output is the input file 'x_20010101.txt'"},
        SelfCase{"SiteSeriesToDevStdout",
                 {"--site", "0,0", "--date", "1997-01-01", "-o", "/dev/stdout", "in.epr"},
                 true,
                 2,
                 "is the input file 'in.epr'"},
        SelfCase{
            "BatchIntoAFolder", {"-d", "out", "other.epr", "in.epr"}, true, 0, "converted 2 of 2 files"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnolt::cli::testing
