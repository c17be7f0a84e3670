// Faults injected into whole conversion runs: files that cannot be created, opened or read, output that
// fails at its first write, in the middle of the rows and at close, notifications that throw, allocations
// that fail, and an input of several hundred megabytes. For each: the caller gets one exception with the
// cause and no descriptor stays open; a run into a file leaves the file that was there as it was, or none,
// and no temporary file; a sink of the caller's holds whatever rows were written as whole rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "conversion_pass.h"
#include "failing_allocator.h"
#include "grid_generator.h"
#include "reliability_support.h"

namespace varnolt::reliability {
namespace {

namespace fs = std::filesystem;

struct InjectedFailure {
    std::size_t index;
};

// Records the notifications; optionally throws InjectedFailure at one of them.
class Progress : public ConversionProgress {
  public:
    enum class Where { Nowhere, Started, LinesLoaded, LineDone };

    Progress() = default;
    Progress(Where where, std::size_t line) : where_(where), line_(line) {}

    void Started() override {
        started = true;
        if (where_ == Where::Started) {
            throw InjectedFailure{0};
        }
    }
    void LinesLoaded(std::size_t count) override {
        lineCount = count;
        if (where_ == Where::LinesLoaded) {
            throw InjectedFailure{0};
        }
    }
    void LineDone(std::size_t index) override {
        lastLine = index;
        if (where_ == Where::LineDone && index == line_) {
            throw InjectedFailure{index};
        }
    }

    bool started = false;
    std::optional<std::size_t> lineCount;
    std::size_t lastLine = 0;

  private:
    Where where_ = Where::Nowhere;
    std::size_t line_ = 0;
};

// The rows of the regular generated grid on data lines 3 to `index`: 12 lines to a band of 288 cells,
// 25 on each full line.
std::size_t RegularRowsThrough(std::size_t index) {
    const std::size_t line = index - 3;
    const std::size_t inBand = line % 12;
    return line / 12 * 288 + (inBand < 11 ? (inBand + 1) * 25 : 288);
}

// `table` cut after its header and `rows` rows.
std::string FirstRows(const std::string& table, std::size_t rows) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i <= rows; ++i) {
        pos = table.find("\r\n", pos) + 2;
    }
    return table.substr(0, pos);
}

// No file of a run's own (named ".NAME.XXXXXX") is left in the folder.
void ExpectNoTemporaryFile(const TempDir& dir) {
    for (const std::string& name : dir.Names()) {
        EXPECT_NE(name[0], '.') << name << " was left behind";
    }
}

class PassFaultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegularGridAndTable(); }

    void SetUp() override {
        input_ = dir_ / "grid day.epr";
        output_ = dir_ / "table.txt";
        WriteBytes(input_, Grid());
        descriptorsBefore_ = OpenDescriptorCount();
        ASSERT_GT(descriptorsBefore_, 0);
    }

    // Runs the file-based pass; returns the ConversionError's message, or nothing when it succeeded.
    std::optional<std::string> Run(const std::string& input, const std::string& output, Progress& progress) {
        const ConversionFlags flags;
        const NumberFormat format;
        try {
            RunConversionPass(input, output, ConversionBounds::WholeWorld(), flags, format, progress);
        } catch (const ConversionError& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    static const std::string& Grid() { return RegularGridAndTable().grid; }
    static const std::string& Table() { return RegularGridAndTable().table; }

    TempDir dir_;
    std::string input_;
    std::string output_;
    int descriptorsBefore_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Files that cannot be created, opened, read or written.

enum class OutputAfter { Absent, Old, Folder, NotChecked };

struct FileFault {
    const char* name;
    // Returns {input, output} for the fixture's folder, grid file and output name.
    std::function<std::pair<std::string, std::string>(const TempDir&, const std::string& grid,
                                                      const std::string& output)>
        paths;
    // The exact cause, with "{in}" and "{out}" standing for the two paths.
    std::string cause;
    bool started;
    bool loaded;
    OutputAfter outputAfter;
};

std::string Expand(std::string text, const std::string& in, const std::string& out) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}}) {
        for (std::size_t pos; (pos = text.find(key)) != std::string::npos;) {
            text.replace(pos, key.size(), value);
        }
    }
    return text;
}

void PrintTo(const FileFault& fault, std::ostream* os) {
    *os << fault.name;
}

class FileFaultTest : public PassFaultTest, public ::testing::WithParamInterface<FileFault> {};

TEST_P(FileFaultTest, FailsWithItsCauseAndLeavesNoDescriptorOpen) {
    const FileFault& fault = GetParam();
    const auto [in, out] = fault.paths(dir_, input_, output_);
    Progress progress;

    const std::optional<std::string> error = Run(in, out, progress);

    ASSERT_TRUE(error.has_value()) << "the run succeeded";
    EXPECT_EQ(*error, Expand(fault.cause, in, out));
    EXPECT_EQ(progress.started, fault.started);
    EXPECT_EQ(progress.lineCount.has_value(), fault.loaded);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
    switch (fault.outputAfter) {
        case OutputAfter::Absent:
            EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
            break;
        case OutputAfter::Old:
            EXPECT_EQ(ReadBytes(out), "old table");
            break;
        case OutputAfter::Folder:
            EXPECT_TRUE(fs::is_directory(out));
            EXPECT_TRUE(fs::is_empty(out));
            break;
        case OutputAfter::NotChecked:
            break;
    }
    EXPECT_EQ(ReadBytes(input_), Grid()) << "the input was changed";
    ExpectNoTemporaryFile(dir_);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileFaultTest,
    ::testing::Values(
        FileFault{"OutputFolderMissing",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      return std::pair{grid, dir / "no such folder/table.txt"};
                  },
                  "cannot create output file '{out}': No such file or directory", false, false,
                  OutputAfter::Absent},
        FileFault{"OutputIsAFolder",
                  [](const TempDir& dir, const std::string& grid, const std::string&) {
                      fs::create_directory(dir / "folder.txt");
                      return std::pair{grid, dir / "folder.txt"};
                  },
                  "cannot create output file '{out}': Is a directory", false, false, OutputAfter::Folder},
        FileFault{"InputMissing",
                  [](const TempDir& dir, const std::string&, const std::string& output) {
                      return std::pair{dir / "missing.epr", output};
                  },
                  "cannot open input file '{in}': No such file or directory", true, false,
                  OutputAfter::Absent},
        FileFault{"InputMissingWithAnOldOutput",
                  [](const TempDir& dir, const std::string&, const std::string& output) {
                      WriteBytes(output, "old table");
                      return std::pair{dir / "missing.epr", output};
                  },
                  "cannot open input file '{in}': No such file or directory", true, false, OutputAfter::Old},
        FileFault{"InputIsAFolder",
                  [](const TempDir& dir, const std::string&, const std::string& output) {
                      fs::create_directory(dir / "folder.epr");
                      return std::pair{dir / "folder.epr", output};
                  },
                  "cannot read input file '{in}': Is a directory", true, false, OutputAfter::Absent},
        // Opens but cannot be read, whatever the permissions: the process's memory at address 0.
        FileFault{"InputUnreadable",
                  [](const TempDir&, const std::string&, const std::string& output) {
                      return std::pair{std::string("/proc/self/mem"), output};
                  },
                  "cannot read input file '{in}': Input/output error", true, false, OutputAfter::Absent},
        // The first buffer of rows that reaches the device fails: the header and the first rows.
        FileFault{"OutputOnAFullDevice",
                  [](const TempDir&, const std::string& grid, const std::string&) {
                      return std::pair{grid, std::string("/dev/full")};
                  },
                  "cannot write output file '{out}': No space left on device", true, true,
                  OutputAfter::NotChecked}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassFaultTest, InputWithoutReadPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads a file without read permission; InputUnreadable covers a read failure";
    }
    ASSERT_EQ(::chmod(input_.c_str(), 0), 0);
    Progress progress;

    const std::optional<std::string> error = Run(input_, output_, progress);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "cannot open input file '" + input_ + "': Permission denied");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
    EXPECT_FALSE(fs::exists(output_));
    ExpectNoTemporaryFile(dir_);
}

// ---------------------------------------------------------------------------------------------------
// An output that fails at its Nth write or at close, in front of a real file.

class FailingFileSink final : public OutputSink {
  public:
    FailingFileSink(const std::string& path, int failingWrite, bool failingClose)
        : file_(path), path_(path), failingWrite_(failingWrite), failingClose_(failingClose) {}

    void Write(const char* data, std::size_t size) override {
        // A full disk stays full: the Nth write and every one after fail.
        if (++writes_ >= failingWrite_ && failingWrite_ > 0) {
            throw ConversionError("cannot write output file '" + path_ + "': No space left on device");
        }
        file_.Write(data, size);
        accepted += size;
    }
    void Close() override {
        ++closes;
        if (failingClose_) {
            file_.CloseQuietly();
            throw ConversionError("cannot close output file '" + path_ + "': Input/output error");
        }
        file_.Close();
    }
    void CloseQuietly() noexcept override {
        ++closes;
        file_.CloseQuietly();
    }

    int Writes() const { return writes_; }
    int closes = 0;
    std::size_t accepted = 0;

  private:
    FileSink file_;
    std::string path_;
    int failingWrite_;
    bool failingClose_;
    int writes_ = 0;
};

struct SinkFault {
    const char* name;
    // The failing write as a share of the writes of a whole run: 0 none, 1 the first (the one that holds
    // the header), 50 one in the middle but never the first, 100 the last (the one Close makes).
    int percent;
    bool failingClose;
};

void PrintTo(const SinkFault& fault, std::ostream* os) {
    *os << fault.name;
}

class SinkFaultTest : public PassFaultTest, public ::testing::WithParamInterface<SinkFault> {};

TEST_P(SinkFaultTest, KeepsTheRowsWrittenBeforeTheFailureOnDisk) {
    const SinkFault& fault = GetParam();
    const ConversionFlags flags;
    const NumberFormat format;
    int writesOfARun = 0;
    {
        FailingFileSink counting(output_, 0, false);
        Progress progress;
        RunConversionPass(Grid(), counting, ConversionBounds::WholeWorld(), flags, format, progress);
        writesOfARun = counting.Writes();
    }
    // The writer hands the sink whole buffers, so a table takes at least two writes: one when the buffer
    // fills and the one Close makes.
    ASSERT_GE(writesOfARun, 2);
    const int failingWrite = fault.percent == 0   ? 0
                             : fault.percent == 1 ? 1
                                                  : std::max(2, writesOfARun * fault.percent / 100);

    std::optional<std::string> error;
    int closes = 0;
    std::size_t accepted = 0;
    {
        FailingFileSink sink(output_, failingWrite, fault.failingClose);
        Progress progress;
        try {
            RunConversionPass(Grid(), sink, ConversionBounds::WholeWorld(), flags, format, progress);
        } catch (const ConversionError& e) {
            error = e.what();
        }
        closes = sink.closes;
        accepted = sink.accepted;
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_) << "the output is still open";
    }

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(closes, 1);
    const std::string onDisk = ReadBytes(output_);
    if (fault.failingClose) {
        EXPECT_EQ(*error, "cannot close output file '" + output_ + "': Input/output error");
        EXPECT_EQ(onDisk, Table());
    } else {
        EXPECT_EQ(*error, "cannot write output file '" + output_ + "': No space left on device");
        EXPECT_TRUE(IsWholeRowPrefix(onDisk, Table())) << onDisk.size() << " bytes on disk";
        EXPECT_EQ(onDisk.size(), accepted) << "bytes taken before the failure are missing";
        EXPECT_LT(onDisk.size(), Table().size());
        if (failingWrite > 1) {
            EXPECT_GT(onDisk.size(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SinkFaultTest,
                         ::testing::Values(SinkFault{"AtTheHeader", 1, false},
                                           SinkFault{"InTheMiddleOfTheRows", 50, false},
                                           SinkFault{"AtTheLastFlush", 100, false},
                                           SinkFault{"AtClose", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Notifications that throw.

struct NotificationFault {
    const char* name;
    Progress::Where where;
    std::size_t line;
};

void PrintTo(const NotificationFault& fault, std::ostream* os) {
    *os << fault.name;
}

class NotificationFaultTest : public PassFaultTest,
                              public ::testing::WithParamInterface<NotificationFault> {};

// Into a file that was there before (which stays as it was) and into a sink of the caller's (which holds
// the rows written so far).
TEST_P(NotificationFaultTest, PassesThroughUnchangedAndLeavesTheOldFileAsItWas) {
    const NotificationFault& fault = GetParam();
    const ConversionFlags flags;
    const NumberFormat format;
    WriteBytes(output_, "old table");
    MemorySink sink;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "into a file");
        Progress progress(fault.where, fault.line);
        int caught = 0;
        try {
            if (inMemory) {
                RunConversionPass(Grid(), sink, ConversionBounds::WholeWorld(), flags, format, progress);
            } else {
                RunConversionPass(input_, output_, ConversionBounds::WholeWorld(), flags, format, progress);
            }
        } catch (const InjectedFailure& e) {
            ++caught;
            EXPECT_EQ(e.index, fault.where == Progress::Where::LineDone ? fault.line : 0u);
        } catch (...) {
            ADD_FAILURE() << "another exception left the pass";
        }
        EXPECT_EQ(caught, 1);
        if (fault.where == Progress::Where::LineDone) {
            EXPECT_EQ(progress.lastLine, fault.line);
        }
    }

    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
    EXPECT_EQ(ReadBytes(output_), "old table");
    ExpectNoTemporaryFile(dir_);
    EXPECT_TRUE(sink.closed);
    EXPECT_EQ(sink.bytes, fault.where == Progress::Where::LineDone
                              ? FirstRows(Table(), RegularRowsThrough(fault.line))
                              : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NotificationFaultTest,
    ::testing::Values(NotificationFault{"Started", Progress::Where::Started, 0},
                      NotificationFault{"LinesLoaded", Progress::Where::LinesLoaded, 0},
                      NotificationFault{"FirstLineDone", Progress::Where::LineDone, 3},
                      NotificationFault{"ClosingLineOfABandDone", Progress::Where::LineDone, 1006},
                      NotificationFault{"LastLineDone", Progress::Where::LineDone, 2162}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Memory that runs out.

// Runs `makeAttempt()`'s Run() once counting the allocations it makes, then again with each of them failing
// in turn, a fresh attempt each time: every faulted run must end in one ConversionError that says memory
// ran out; the attempt's Check() then looks at what the run left behind.
template <typename MakeAttempt>
void FailEveryAllocationInTurn(MakeAttempt&& makeAttempt) {
    long allocations = 0;
    {
        // A first run leaves its output in place, so that the counted one meets what each faulted run
        // meets (the same-file check looks at an output that exists differently from one that does not).
        makeAttempt().Run();
        auto attempt = makeAttempt();
        AllocationFaultsGuard guard;
        AllocationFaults::StartCounting();
        attempt.Run();
        allocations = AllocationFaults::Count();
    }
    ASSERT_GT(allocations, 3);

    for (long n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
        auto attempt = makeAttempt();
        std::string cause;
        bool other = false;
        {
            AllocationFaultsGuard guard;
            AllocationFaults::FailNth(n);
            try {
                attempt.Run();
            } catch (const ConversionError& e) {
                cause = e.what();
            } catch (...) {
                other = true;
            }
        }
        EXPECT_FALSE(other) << "an exception other than ConversionError left the pass";
        EXPECT_NE(cause.find("not enough memory"), std::string::npos) << cause;
        attempt.Check();
    }
}

// Every allocation that a whole run makes fails in turn: each time the run ends in one ConversionError
// that says memory ran out, nothing stays open, and the table of the first, whole run stays as it was.
TEST_F(PassFaultTest, EveryAllocationOfARunFailingInTurn) {
    struct Attempt {
        std::string input;
        std::string output;
        int descriptorsBefore;
        const TempDir* dir;
        Progress progress;
        void Run() { RunConversionPass(input, output, ConversionBounds::WholeWorld(), {}, {}, progress); }
        void Check() const {
            EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
            EXPECT_TRUE(ReadBytes(output) == Table()) << "the table of the whole run changed";
            ExpectNoTemporaryFile(*dir);
        }
    };
    FailEveryAllocationInTurn([this] { return Attempt{input_, output_, descriptorsBefore_, &dir_, {}}; });
}

// The same over bytes in memory and a sink of the caller's, which the pass closes however it ends.
TEST_F(PassFaultTest, EveryAllocationOfAnInMemoryRunFailingInTurn) {
    struct Attempt {
        MemorySink sink;
        Progress progress;
        std::string bytes = Grid();
        void Run() {
            RunConversionPass(std::move(bytes), sink, ConversionBounds::WholeWorld(), {}, {}, progress);
        }
        void Check() const {
            EXPECT_TRUE(sink.closed);
            EXPECT_TRUE(IsWholeRowPrefix(sink.bytes, Table()));
        }
    };
    FailEveryAllocationInTurn([] { return Attempt{}; });
}

// ---------------------------------------------------------------------------------------------------
// An input of a couple of hundred megabytes: a regular grid followed by 200 MiB of blank lines, which
// hold no cell. Past the limit of every front end (256 MiB) an input is refused before it is read.

TEST_F(PassFaultTest, AnInputOfSeveralHundredMegabytes) {
    const std::string big = dir_ / "big.epr";
    std::size_t lines = 2163;
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(big.c_str(), "wb"), std::fclose);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(Grid().data(), 1, Grid().size(), file.get()), Grid().size());
        std::string block;
        for (int i = 0; i < 16384; ++i) {
            block += std::string(62, i % 2 == 0 ? ' ' : '\t') + "\r\n";  // 64 bytes a line
        }
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file.get()), block.size());
            lines += 16384;
        }
    }
    ASSERT_GT(fs::file_size(big), 200u << 20);

    {
        SCOPED_TRACE("with memory enough");
        Progress progress;
        const std::optional<std::string> error = Run(big, output_, progress);
        EXPECT_FALSE(error.has_value()) << *error;
        EXPECT_EQ(progress.lineCount, lines);
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
        EXPECT_TRUE(ReadBytes(output_) == Table()) << "the table differs from the regular grid's";
    }
    {
        SCOPED_TRACE("with no block of more than 64 MiB to be had");
        Progress progress;
        std::optional<std::string> error;
        {
            AllocationFaultsGuard guard;
            AllocationFaults::FailLargerThan(64u << 20);
            error = Run(big, output_, progress);
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, "not enough memory to load input file '" + big + "'");
        EXPECT_TRUE(progress.started);
        EXPECT_FALSE(progress.lineCount.has_value());
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
        EXPECT_TRUE(ReadBytes(output_) == Table()) << "the table of the run before changed";
    }
    {
        SCOPED_TRACE("past the limit");
        fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);
        Progress progress;
        const std::optional<std::string> error = Run(big, output_, progress);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, "input file '" + big +
                              "' is larger than 256 MiB, the most a grid file is read at; it was not read");
        EXPECT_FALSE(progress.lineCount.has_value());
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_);
        EXPECT_TRUE(ReadBytes(output_) == Table()) << "the table of the run before changed";
        ExpectNoTemporaryFile(dir_);
    }
}

}  // namespace
}  // namespace varnolt::reliability
