// Output names and the atomic table file, on their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <ostream>

#include <filesystem>
#include <functional>
#include <thread>

#include "base/conversion_error.h"
#include "files/output_destination.h"
#include "files/output_sink.h"
#include "files/table_file.h"
#include "input_bytes.h"
#include "output_naming.h"
#include "tool_platform.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

// A count of zero or less gives an empty string. The destination test builds its expected file
// contents with this.
std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

#ifndef _WIN32
// On Windows: windows_test.cpp.
TEST(DerivedName, InADirectoryKeepsTheLastComponent) {
    // The last three characters of the name give way to "txt"; no dot is looked for. So
    // "day001.epr" keeps "day001." and becomes "day001.txt", and the input's own folders are
    // dropped.
    EXPECT_EQ(DerivedOutputNameIn("out", "data/2005/day001.epr"), "out/day001.txt");
    EXPECT_EQ(DerivedOutputNameIn("out/", "day001.epr"), "out/day001.txt");
    EXPECT_EQ(DerivedOutputNameIn("/abs", "../x.ept"), "/abs/x.txt");
    // From the own name alone, never from the folder's: "sub/x" gives "txt".
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/x"), "out/txt");
    // "abcd" loses "bcd" and keeps "a", hence "atxt".
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/abcd"), "out/atxt");
    // In place, at least one character must remain before the three that are replaced: "abc" has
    // none left and an empty last component has nothing at all, while "abcd" is the shortest name
    // that passes.
    EXPECT_FALSE(DerivableInPlace("sub/abc"));
    EXPECT_FALSE(DerivableInPlace("sub/"));
    EXPECT_TRUE(DerivableInPlace("sub/abcd"));
    // Characters, not bytes: "été" is three.
    EXPECT_FALSE(DerivableInPlace("sub/\xC3\xA9t\xC3\xA9"));
    // Four characters in six bytes. Taking off three characters leaves the two bytes of the first
    // one whole; taking off three bytes would leave the "t" standing as well.
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/\xC3\xA9t\xC3\xA9s"), "out/\xC3\xA9txt");
}

#endif

// Writes a whole table and closes it, but never commits: the target must not appear at any point,
// and the destructor must take the temporary file away.
TEST(AtomicTableFile, NothingUnderTheTargetNameBeforeTheCommit) {
    TempDir dir;
    const fs::path target = dir / "table.txt";
    std::string temporary;
    {
        AtomicTableFile file(target.string(), 0644);
        // Kept outside the block, because the path is needed after the object that owns the file
        // is gone.
        temporary = file.TemporaryPath();
        // The temporary file has to lie in the target's own folder: a rename is atomic only within
        // one file system.
        EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path());
        DescriptorSink sink(file.TakeDescriptor(), target.string(), true);
        sink.Write("ID\r\n1\r\n2\r\n", 10);
        EXPECT_EQ(sink.LineEnds(), 3);
        sink.Close();
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_FALSE(fs::exists(temporary)) << "a temporary file without commit is removed";
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The target is free when the temporary file is made and taken by the time of the commit, so the
// commit itself has to notice the newcomer; a check made at the start would miss it.
TEST(AtomicTableFile, CommitWithoutReplaceKeepsAFileThatAppeared) {
    TempDir dir;
    const fs::path target = dir / "table.txt";
    AtomicTableFile file(target.string(), 0644);
    DescriptorSink sink(file.TakeDescriptor(), target.string(), true);
    sink.Write("new", 3);
    sink.Close();
    WriteBytes(target, "appeared");
    EXPECT_THROW(file.Commit(false), ConversionError);
    EXPECT_EQ(ReadBytes(target), "appeared");
    // The refused commit must leave the temporary file usable, since the same object commits again
    // here, this time with leave to replace.
    file.Commit(true);
    EXPECT_EQ(ReadBytes(target), "new");
    // The object is still alive at this point, so its destructor has had no part in what the
    // folder holds.
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"table.txt"});
}

// The constructor itself throws, and its message must carry the name the user asked for, not that
// of the temporary file that could not be made.
TEST(AtomicTableFile, UncreatableNamesTheTarget) {
    try {
        AtomicTableFile file("/nonexistent-dir-of-varnolt/t.txt", 0644);
        FAIL() << "created a file in a missing directory";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("'/nonexistent-dir-of-varnolt/t.txt'"), std::string::npos);
    }
}

// Where each kind of name goes, and which are refused, before anything is read or written.
struct ChoiceCase {
    const char* name;
    std::string output;  // in the test's folder, or absolute
    bool refuseExisting;
    // Compared only when nothing is refused; in the rows with a refusal it is just a filler.
    DestinationKind kind;
    DestinationRefusal refusal;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class DestinationChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DestinationChoiceTest, DecidesFromWhatTheNameLeadsTo) {
    const ChoiceCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "in.epr", "grid");
    WriteBytes(dir / "other.epr", "grid");
    WriteBytes(dir / "old.txt", "old table");
    fs::create_directory(dir / "sub");
    // A second name for the same file: comparing path texts, even normalized ones, would not find
    // that it is the input.
    fs::create_hard_link(dir / "in.epr", dir / "hard.epr");
#ifndef _WIN32
    // Nobody reads this pipe, so a choice that tried an ordinary blocking open for writing would
    // hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("in.epr", dir / "soft.epr");
#endif
    const std::string output = fs::path(c.output).is_absolute() ? c.output : (dir / c.output).string();
    // The input that the output may coincide with stands second, so the check of choice.input
    // below fails if the first input is simply reported.
    const std::vector<std::string> inputs = {(dir / "other.epr").string(), (dir / "in.epr").string()};
    const DestinationChoice choice = ChooseDestination(output, inputs, c.refuseExisting);
    EXPECT_EQ(choice.refusal, c.refusal);
    if (c.refusal == DestinationRefusal::None) {
        EXPECT_EQ(choice.kind, c.kind);
    }
    if (c.refusal == DestinationRefusal::OutputIsInput) {
        EXPECT_EQ(choice.input, inputs[1]);
    }
}

// The folder and input rows pass false for refuseExisting, so their refusals hold even where
// replacing is allowed. The pipe and device rows pass true and are still accepted: a name that
// exists is refused as such only when it would be replaced, not when it is written in place.
INSTANTIATE_TEST_SUITE_P(
    Names, DestinationChoiceTest,
    ::testing::Values(
        ChoiceCase{"NoFileYet", "new.txt", true, DestinationKind::NewFile, DestinationRefusal::None},
        ChoiceCase{"AFileReplaced", "old.txt", false, DestinationKind::NewFile, DestinationRefusal::None},
        ChoiceCase{"AFileKept", "old.txt", true, DestinationKind::NewFile, DestinationRefusal::Exists},
        ChoiceCase{"AFolder", "sub", false, DestinationKind::NewFile, DestinationRefusal::Directory},
        ChoiceCase{"TheInputByAnotherPath", "sub/../in.epr", false, DestinationKind::NewFile,
                   DestinationRefusal::OutputIsInput},
        ChoiceCase{"AHardLinkToTheInput", "hard.epr", false, DestinationKind::NewFile,
                   DestinationRefusal::OutputIsInput}
#ifndef _WIN32
        ,
        ChoiceCase{"ASymbolicLinkToTheInput", "soft.epr", false, DestinationKind::NewFile,
                   DestinationRefusal::OutputIsInput},
        ChoiceCase{"APipe", "pipe", true, DestinationKind::InPlace, DestinationRefusal::None},
        ChoiceCase{"ADevice", "/dev/full", true, DestinationKind::InPlace, DestinationRefusal::None},
        ChoiceCase{"AnOpenFile", "/dev/stderr", true, DestinationKind::InPlace, DestinationRefusal::None}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

// An output written in place (here a regular file, as /dev/stdout may lead to one) gets nothing until it
// is complete, or until a check of the whole input has passed once more than it holds was written; a
// check that fails, or an end without Complete, leaves it as it was.
TEST(OutputDestination, HeldUntilCompleteOrCheckedPastItsLimit) {
    TempDir dir;
    const std::string path = (dir / "open.txt").string();
    const std::string old = "what was there\n";
    // With its "\r\n" a row takes 42 bytes. Against the limit of 100 set below, two rows (84) are
    // still held and the third (126) goes past it.
    const std::string row(40, 'r');
    DestinationChoice inPlace;
    inPlace.kind = DestinationKind::InPlace;
    // Each row is its own Write call, so the limit is crossed between calls at a known row. The
    // joined string is a temporary that lives until the call returns.
    const auto write = [&](OutputDestination& destination, int rows) {
        for (int i = 0; i < rows; ++i) {
            destination.Sink().Write((row + "\r\n").data(), row.size() + 2);
        }
    };
    const auto options = [](std::function<void()> check) {
        DestinationOptions made;
        made.heldBytes = 100;
        made.checkWhole = std::move(check);
        return made;
    };

    // The same 420 bytes are written twice, once ending in Complete and once in the destructor
    // alone; only the first may change the file.
    for (const bool complete : {false, true}) {
        WriteBytes(path, old);
        {
            OutputDestination destination(inPlace, path, options({}));
            write(destination, 10);  // well past the limit: without a check, all is held
            EXPECT_EQ(ReadBytes(path), old);
            if (complete) {
                destination.Complete();
                EXPECT_EQ(destination.Rows(), 9) << "the first line is the header's";
            }
        }
        EXPECT_EQ(ReadBytes(path), complete ? Repeated(row + "\r\n", 10) : old);
    }

    WriteBytes(path, old);
    int checks = 0;
    {
        // This check counts its calls and passes. The rows held so far must reach the file as soon
        // as it has passed, before Complete, and the seven rows after it must not start it again.
        OutputDestination destination(inPlace, path, options([&] { ++checks; }));
        write(destination, 2);
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(ReadBytes(path), old);
        write(destination, 1);  // 126 bytes: checked, then let through
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(ReadBytes(path), Repeated(row + "\r\n", 3));
        write(destination, 7);
        destination.Complete();
    }
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(ReadBytes(path), Repeated(row + "\r\n", 10));

    WriteBytes(path, old);
    {
        // The check's exception comes out of the very Write that crosses the limit. The file is
        // read after the destructor has run, so the 84 held bytes must not slip out during cleanup
        // either.
        OutputDestination destination(inPlace, path, options([] { throw ConversionError("line 9 is cut"); }));
        write(destination, 2);
        EXPECT_THROW(write(destination, 1), ConversionError);
    }
    EXPECT_EQ(ReadBytes(path), old);
}

// One reader serves every file, so the order matters: a large file after a small one needs more
// room, and a small or empty one after a large one must show no leftover bytes.
TEST(InputReader, RegularEmptyAndPipedFilesWholeOneAfterAnother) {
    TempDir dir;
    std::string grid(200000, 'x');
    grid[0] = '\0';  // bytes as they are, NUL included
    WriteBytes(dir / "grid.epr", grid);
    WriteBytes(dir / "small.epr", "abc");
    WriteBytes(dir / "empty.epr", "");
    InputReader reader;
    EXPECT_EQ(reader.Read((dir / "small.epr").string()), "abc");
    EXPECT_EQ(reader.Read((dir / "grid.epr").string()), grid);  // larger than the memory of the first
    EXPECT_EQ(reader.Read((dir / "small.epr").string()), "abc");
    EXPECT_EQ(reader.Read((dir / "empty.epr").string()), "");

#ifndef _WIN32
    const fs::path fifo = dir / "pipe.epr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a named pipe blocks until the other end is open too, so the writer needs its own
    // thread. A pipe reports no useful size in advance, so the reader has to go on until the end
    // of input.
    std::thread writer([&] { WriteBytes(fifo, grid); });
    const std::string piped(reader.Read(fifo.string()));
    writer.join();
    EXPECT_EQ(piped, grid);
#endif
}

// The same reader is used again after its first failure, so a failed open must not spoil the next
// call.
TEST(InputReader, FailuresNameTheFileAndTheCause) {
    TempDir dir;
    InputReader reader;
    const std::string missing = (dir / "missing.epr").string();
    try {
        reader.Read(missing);
        FAIL() << "read a missing file";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot open input file '" + missing + "': No such file or directory");
    }
    try {
        reader.Read(dir.Path().string());
        FAIL() << "read a directory";
    } catch (const ConversionError& error) {
        // Windows refuses to open a folder as a file; Linux opens it and refuses the read.
#ifdef _WIN32
        const char* expected = "cannot open input file";
#else
        const char* expected = "cannot read input file";
#endif
        EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
}

TEST(DescriptorSink, CountsEveryLineEndWhereverItFalls) {
#ifdef _WIN32
    const int fd = platform::OpenExistingForWriting("NUL");
#else
    const int fd = platform::OpenExistingForWriting("/dev/null");
#endif
    ASSERT_GE(fd, 0);
    DescriptorSink sink(fd, "null", true);
    // More than 255 blocks of 16 bytes, with line ends at block edges, in runs and in the tail.
    std::string bytes(16 * 300 + 7, 'x');
    std::int64_t expected = 0;
    // Positions 15 and 16 lie on either side of a block edge, 4079 and 4080 on either side of the
    // edge after 255 blocks (255 * 16 = 4080), and 4799 ends the last full block. 4800 and 4806
    // are the first and last bytes of the seven-byte tail.
    for (const std::size_t at : {0, 15, 16, 17, 31, 100, 101, 102, 4079, 4080, 4081, 4799, 4800, 4806}) {
        bytes[at] = '\n';
        ++expected;
    }
    // Three full blocks of line ends, starting on an edge (2000 = 125 * 16). They overlap none of
    // the positions above, so expected comes to 14 + 48 = 62.
    for (std::size_t at = 2000; at < 2000 + 16 * 3; ++at) {
        bytes[at] = '\n';
        ++expected;
    }
    sink.Write(bytes.data(), bytes.size());
    // Bytes 15 and 16 are both line ends, and the count must carry on from the previous call: 64
    // line ends, 63 rows.
    sink.Write(bytes.data() + 15, 2);  // two more
    EXPECT_EQ(sink.LineEnds(), expected + 2);
    EXPECT_EQ(sink.Rows(), expected + 1) << "the first line end is the header's";
    sink.Close();
}

#ifndef _WIN32
TEST(DescriptorSink, WriteErrorNamesTheOutput) {
    // On Linux this device opens normally and fails each write for lack of space, so the error
    // comes from Write and not from the open.
    const int fd = platform::OpenExistingForWriting("/dev/full");
    ASSERT_GE(fd, 0);
    DescriptorSink sink(fd, "table.txt", true);
    try {
        sink.Write("x\r\n", 3);
        FAIL() << "a write to /dev/full succeeded";
    } catch (const ConversionError& error) {
        // The message must use the name given to the sink, which here differs from the path that
        // was opened.
        EXPECT_NE(std::string(error.what()).find("'table.txt'"), std::string::npos) << error.what();
    }
}
#endif

}  // namespace
}  // namespace varnolt::cli::testing
