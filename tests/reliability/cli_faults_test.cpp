// The command-line tool under faults and hostile names, run as its own process (fork and exec, never a
// shell): `varnolt-convert [-f] -o OUT [--] INPUT`, exit 0 converted, 1 failed, 2 usage error or refusal.
// Whatever happens, no partial table and no temporary file stay behind, an existing output survives a
// failure, and every name is a plain file name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "conversion_pass.h"
#include "grid_generator.h"
#include "reliability_support.h"

namespace varnolt::reliability {
namespace {

namespace fs = std::filesystem;

// An exitCode still at -1 after a run means that fork or waitpid failed, which matches no code a
// test expects. RunTool adds two codes of its own from the child: 125 when its set-up fails and
// 126 when the tool cannot be started.
struct Outcome {
    int exitCode = -1;  // 128 + signal number when the tool was killed
    std::string out;
    std::string err;
};

// Runs the tool with `args` in folder `cwd`; `fileSizeLimit` (bytes) makes every file it writes fail
// past that size, as on a full disk.
Outcome RunTool(const std::vector<std::string>& args, const fs::path& cwd,
                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    // The captured output goes to a folder of its own, because the tests compare the full list of
    // names in the tool's folder and two extra files there would fail them.
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    // This macro is both argv[0] and the path given to execv, which does not search PATH. The
    // child has changed to `cwd` by then, so a relative path would be looked up from there.
    std::vector<std::string> argvStrings{VARNOLT_CONVERT};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The loop takes references because argv keeps pointers into these strings; copies would be
    // gone at the end of each turn. argvStrings must not change from here until execv.
    for (std::string& arg : argvStrings) {
        argv.push_back(arg.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    // The argument list is complete before the fork, so the child has little more than system
    // calls to make before execv. It leaves by _exit, which skips the exit handlers and the
    // unflushed stdio buffers it inherited from the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With /dev/null as standard input, a tool that reads it gets end of file at once and
        // cannot hang the test.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0) {
            ::_exit(125);
        }
        // The limit is set in the child, so the test process can still write files of full size.
        // An ignored signal stays ignored across execv, whereas a handler would be reset and the
        // default action of SIGXFSZ would kill the tool.
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            // The soft and the hard limit are the same, so an unprivileged tool cannot raise its
            // own limit.
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(126);
    }
    Outcome outcome;
    int status = 0;
    // The test for pid > 0 comes first because a failed fork gives -1, and waitpid(-1) would wait
    // for whatever child the test process has.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        // A tool that returns 2 gives 2; one killed by signal 11 gives 128 + 11 = 139, so a crash
        // cannot pass for an expected failure with code 1.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Both files are read after waitpid, when the tool has ended and its output is complete.
    outcome.out = ReadBytes(outPath);
    outcome.err = ReadBytes(errPath);
    return outcome;
}

// The expectations end in `<< outcome`, so a failed one shows the tool's own error message beside
// the code.
std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
    return os << "exit " << outcome.exitCode << ", stderr: " << outcome.err;
}

// Common ground of the tests below: one regular grid with the table expected from it, and a folder
// for the files of a single test. GoogleTest builds a new fixture object for each test, so nothing
// in dir_ carries over to the next.
class ToolTest : public ::testing::Test {
  protected:
    // GoogleTest calls this before the first test of a suite, and the two parameterized suites
    // inherit it.
    static void SetUpTestSuite() { RegularGridAndTable(); }

    // Grid and Table hand out references into what RegularGridAndTable() returns, so that pair
    // must outlive the call.
    static const std::string& Grid() { return RegularGridAndTable().grid; }
    static const std::string& Table() { return RegularGridAndTable().table; }

    // A grid of the first 100 lines only: the conversion fails at line 101.
    static std::string ShortGrid() {
        std::size_t pos = 0;
        for (int i = 0; i < 100; ++i) {
            // Each turn moves pos to the start of the next line: in "ab\ncd\n" it goes from 0 to 3
            // and then to 6. The grid must hold at least 100 line ends, since npos + 1 wraps round
            // to 0.
            pos = Grid().find('\n', pos) + 1;
        }
        return Grid().substr(0, pos);
    }

    TempDir dir_;
};

// ---------------------------------------------------------------------------------------------------
// Hostile names: each one is converted under exactly that name and nothing else appears.

struct HostileName {
    // This becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but not the hostile characters themselves.
    const char* name;
    std::string input;
    std::string output;
};

// GoogleTest finds this overload by the argument's namespace and prints the label; without it, it
// would dump the object's bytes.
void PrintTo(const HostileName& name, std::ostream* os) {
    *os << name.name;
}

class HostileNameTest : public ToolTest, public ::testing::WithParamInterface<HostileName> {};

// The input is passed bare, so a name such as "--help" reaches the tool with its dashes in front
// and `--` must stop it from being read as an option. The output follows -o as a full path.
TEST_P(HostileNameTest, IsAPlainFileName) {
    const HostileName& name = GetParam();
    WriteBytes(dir_ / name.input, Grid());

    // The input relative to the tool's folder, after "--"; the output as a full path.
    const Outcome outcome = RunTool({"-o", dir_ / name.output, "--", name.input}, dir_.Path());

    EXPECT_EQ(outcome.exitCode, 0) << outcome;
    // Comparing the full set catches an altered name, a leftover temporary file, and also the
    // "pwned" files that a shell would create here if one ever expanded the names.
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{name.input, name.output}));
    // EXPECT_TRUE on the comparison keeps a failure from printing both tables in full.
    EXPECT_TRUE(ReadBytes(dir_ / name.output) == Table()) << "the table differs";
    EXPECT_EQ(ReadBytes(dir_ / name.input), Grid());
}

// The literal "t\xe9\xe8" is split before "ble" because a hex escape takes in as many hex digits
// as follow: unsplit, \xe8b would be read as one value too large for a char. The labels must
// differ from one another, as the last argument makes test names of them.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"Spaces", " grid  day 001 .epr", " table  day 001 .txt"},
                      HostileName{"LeadingDash", "-grid.epr", "-o table.txt"},
                      HostileName{"LeadingDashes", "--help", "--force"},
                      HostileName{"NotUtf8", "grid \xff\xfe\x80.epr",
                                  "t\xe9\xe8"
                                  "ble \xc3(.txt"},
                      HostileName{"Newlines", "grid\nday.epr", "table\n\r.txt\n"},
                      HostileName{"ShellCharacters", "$(touch pwned); `touch pwned2` *.epr",
                                  "'\"|&;<>*?[a] ${HOME} $(touch pwned3).txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Failures: exit 1, the cause named, no table and no temporary file; an existing output left as it was.

struct ToolFault {
    const char* name;
    // Prepares the fault in `dir`; returns the tool's arguments.
    std::vector<std::string> (*prepare)(const TempDir& dir, const std::string& grid,
                                        const std::string& shortGrid);
    int exitCode;
    // Names that must be in the folder afterwards, and nothing else.
    std::set<std::string> namesAfter;
    // A text the error message holds.
    std::string cause;
    // The limit has to lie below the size of the table for the fault to occur. Cases that leave it
    // out run without one.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

void PrintTo(const ToolFault& fault, std::ostream* os) {
    *os << fault.name;
}

// The older table ends in \r\n so that a change of line ends would show up in the byte comparison
// too.
const std::string kPrecious = "an older table that must survive\r\n";

class ToolFaultTest : public ToolTest, public ::testing::WithParamInterface<ToolFault> {};

TEST_P(ToolFaultTest, LeavesNoPartialTableAndKeepsTheOldOne) {
    const ToolFault& fault = GetParam();
    // The grids are handed over as arguments because `prepare` is a plain function pointer, which
    // a lambda with captures does not convert to.
    const std::vector<std::string> args = fault.prepare(dir_, Grid(), ShortGrid());
    // This is taken after `prepare` and before the run, so it tells whether the case set up an
    // older table. Where it did not, the set of names below shows that no table.txt appeared.
    const bool hadOutput = fs::exists(dir_ / "table.txt");

    const Outcome outcome = RunTool(args, dir_.Path(), fault.fileSizeLimit);

    EXPECT_EQ(outcome.exitCode, fault.exitCode) << outcome;
    EXPECT_NE(outcome.err.find(fault.cause), std::string::npos) << outcome;
    // A temporary file left behind fails this whatever its name is, since the set must match
    // exactly.
    EXPECT_EQ(dir_.Names(), fault.namesAfter);
    if (hadOutput) {
        EXPECT_EQ(ReadBytes(dir_ / "table.txt"), kPrecious);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ToolFaultTest,
    ::testing::Values(
        ToolFault{"InputTooShort",
                  [](const TempDir& dir, const std::string&, const std::string& shortGrid) {
                      WriteBytes(dir / "short.epr", shortGrid);
                      return std::vector<std::string>{"-o", dir / "table.txt", dir / "short.epr"};
                  },
                  1,
                  {"short.epr"},
                  "input has 100 lines"},
        ToolFault{"InputTooShortOverAnExistingOutput",
                  [](const TempDir& dir, const std::string&, const std::string& shortGrid) {
                      WriteBytes(dir / "short.epr", shortGrid);
                      WriteBytes(dir / "table.txt", kPrecious);
                      // The -f gets past the refusal to overwrite, so the run reaches the
                      // conversion and fails there, with the older table at stake.
                      return std::vector<std::string>{"-f", "-o", dir / "table.txt", dir / "short.epr"};
                  },
                  1,
                  {"short.epr", "table.txt"},
                  "input has 100 lines"},
        ToolFault{"InputMissing",
                  [](const TempDir& dir, const std::string&, const std::string&) {
                      return std::vector<std::string>{"-o", dir / "table.txt", dir / "missing.epr"};
                  },
                  1,
                  {},
                  "No such file or directory"},
        ToolFault{"InputIsAFolder",
                  [](const TempDir& dir, const std::string&, const std::string&) {
                      // On Linux a folder can be opened for reading and the error comes with the
                      // first read, so this fault can appear later than that of a missing input.
                      fs::create_directory(dir / "folder.epr");
                      return std::vector<std::string>{"-o", dir / "table.txt", dir / "folder.epr"};
                  },
                  1,
                  {"folder.epr"},
                  "Is a directory"},
        ToolFault{"InputUnreadable",
                  [](const TempDir& dir, const std::string&, const std::string&) {
                      WriteBytes(dir / "table.txt", kPrecious);
                      // On Linux this file opens normally, but a read at offset 0 hits an unmapped
                      // address and fails with EIO, much like a bad disk. It lies outside `dir`,
                      // so table.txt is the one name expected afterwards.
                      return std::vector<std::string>{"-f", "-o", dir / "table.txt", "/proc/self/mem"};
                  },
                  1,
                  {"table.txt"},
                  "Input/output error"},
        ToolFault{
            "OutputFolderMissing",
            [](const TempDir& dir, const std::string& grid, const std::string&) {
                // The input must exist here: a missing one gives the same error text, and the case
                // would pass without reaching the output.
                WriteBytes(dir / "grid.epr", grid);
                return std::vector<std::string>{"-o", dir / "no such folder/table.txt", dir / "grid.epr"};
            },
            1,
            {"grid.epr"},
            "No such file or directory"},
        ToolFault{"DiskFullOverAnExistingOutput",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      WriteBytes(dir / "grid.epr", grid);
                      WriteBytes(dir / "table.txt", kPrecious);
                      // The limit of 200000 bytes binds the tool, not the test that writes
                      // grid.epr. An ignored SIGXFSZ turns the write past it into EFBIG, whose
                      // text is "File too large".
                      return std::vector<std::string>{"--force", "-o", dir / "table.txt", dir / "grid.epr"};
                  },
                  1,
                  {"grid.epr", "table.txt"},
                  "File too large",
                  200000},
        ToolFault{"DiskFull",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      WriteBytes(dir / "grid.epr", grid);
                      return std::vector<std::string>{"-o", dir / "table.txt", dir / "grid.epr"};
                  },
                  1,
                  {"grid.epr"},
                  "File too large",
                  200000},
        // Refusals, before anything is written.
        ToolFault{"OutputExistsWithoutForce",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      WriteBytes(dir / "grid.epr", grid);
                      WriteBytes(dir / "table.txt", kPrecious);
                      return std::vector<std::string>{"-o", dir / "table.txt", dir / "grid.epr"};
                  },
                  2,
                  {"grid.epr", "table.txt"},
                  "table.txt"},
        ToolFault{"OutputIsAFolder",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      WriteBytes(dir / "grid.epr", grid);
                      fs::create_directory(dir / "folder.txt");
                      // Even -f does not let a folder be replaced, and the code is 2 for a
                      // refusal, not 1 for a failed conversion.
                      return std::vector<std::string>{"-f", "-o", dir / "folder.txt", dir / "grid.epr"};
                  },
                  2,
                  {"grid.epr", "folder.txt"},
                  "folder.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// An output name that is a symbolic link is followed as cp follows it: the file it leads to is replaced
// whole (from a temporary file beside it) or created, and the link stays a link.

TEST_F(ToolTest, OutputLinkToAnotherFileIsRefusedWithoutForceAndItsFileReplacedWithIt) {
    WriteBytes(dir_ / "grid.epr", Grid());
    WriteBytes(dir_ / "elsewhere.txt", kPrecious);
    // The link's target is relative, so it is resolved from the link's own folder, dir_.
    fs::create_symlink("elsewhere.txt", dir_ / "table.txt");

    const Outcome refused = RunTool({"-o", dir_ / "table.txt", dir_ / "grid.epr"}, dir_.Path());

    // The refused run must leave link and file as they were, because the forced run below starts
    // from the same state.
    EXPECT_EQ(refused.exitCode, 2) << refused;
    EXPECT_TRUE(fs::is_symlink(dir_ / "table.txt"));
    EXPECT_EQ(ReadBytes(dir_ / "elsewhere.txt"), kPrecious);

    const Outcome forced = RunTool({"-f", "-o", dir_ / "table.txt", dir_ / "grid.epr"}, dir_.Path());

    EXPECT_EQ(forced.exitCode, 0) << forced;
    // The file is read by its own name and not through the link; otherwise a tool that put a plain
    // file in the link's place would pass this check.
    EXPECT_TRUE(ReadBytes(dir_ / "elsewhere.txt") == Table()) << "the file the link leads to was kept";
    EXPECT_TRUE(fs::is_symlink(dir_ / "table.txt")) << "the link was replaced";
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "elsewhere.txt", "table.txt"}));
}

TEST_F(ToolTest, OutputLinkToNowhereCreatesTheFileItNames) {
    WriteBytes(dir_ / "grid.epr", Grid());
    // A link may be made before its target exists. With no file there to overwrite, the tool must
    // succeed without -f.
    fs::create_symlink("created-through-the-link.txt", dir_ / "table.txt");

    const Outcome outcome = RunTool({"-o", dir_ / "table.txt", dir_ / "grid.epr"}, dir_.Path());

    EXPECT_EQ(outcome.exitCode, 0) << outcome;
    EXPECT_TRUE(ReadBytes(dir_ / "created-through-the-link.txt") == Table());
    EXPECT_TRUE(fs::is_symlink(dir_ / "table.txt"));
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "table.txt", "created-through-the-link.txt"}));
}

// Here writing through the link would replace the very file being read, so -f must not override
// the refusal, and the input is compared byte for byte afterwards.
TEST_F(ToolTest, OutputLinkToTheInputIsRefusedEvenWithForce) {
    WriteBytes(dir_ / "grid.epr", Grid());
    fs::create_symlink("grid.epr", dir_ / "table.txt");

    const Outcome outcome = RunTool({"-f", "-o", dir_ / "table.txt", dir_ / "grid.epr"}, dir_.Path());

    EXPECT_EQ(outcome.exitCode, 2) << outcome;
    EXPECT_EQ(ReadBytes(dir_ / "grid.epr"), Grid());
    EXPECT_TRUE(fs::is_symlink(dir_ / "table.txt"));
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "table.txt"}));
}

}  // namespace
}  // namespace varnolt::reliability
