// Output names and the atomic table file, on their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <ostream>

#include <filesystem>
#include <thread>

#include "base/conversion_error.h"
#include "files/output_sink.h"
#include "files/table_file.h"
#include "input_bytes.h"
#include "output_naming.h"
#include "tool_platform.h"
#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// On Windows: windows_test.cpp.
TEST(DerivedName, InADirectoryKeepsTheLastComponent) {
    EXPECT_EQ(DerivedOutputNameIn("out", "data/2005/day001.epr"), "out/day001.txt");
    EXPECT_EQ(DerivedOutputNameIn("out/", "day001.epr"), "out/day001.txt");
    EXPECT_EQ(DerivedOutputNameIn("/abs", "../x.ept"), "/abs/x.txt");
    // From the own name alone, never from the folder's: "sub/x" gives "txt".
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/x"), "out/txt");
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/abcd"), "out/atxt");
    EXPECT_FALSE(DerivableInPlace("sub/abc"));
    EXPECT_FALSE(DerivableInPlace("sub/"));
    EXPECT_TRUE(DerivableInPlace("sub/abcd"));
    // Characters, not bytes: "été" is three.
    EXPECT_FALSE(DerivableInPlace("sub/\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(DerivedOutputNameIn("out", "sub/\xC3\xA9t\xC3\xA9s"), "out/\xC3\xA9txt");
}

#endif

TEST(AtomicTableFile, NothingUnderTheTargetNameBeforeTheCommit) {
    TempDir dir;
    const fs::path target = dir / "table.txt";
    std::string temporary;
    {
        AtomicTableFile file(target.string(), 0644);
        temporary = file.TemporaryPath();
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
    file.Commit(true);
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"table.txt"});
}

TEST(AtomicTableFile, UncreatableNamesTheTarget) {
    try {
        AtomicTableFile file("/nonexistent-dir-of-varnolt/t.txt", 0644);
        FAIL() << "created a file in a missing directory";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("'/nonexistent-dir-of-varnolt/t.txt'"), std::string::npos);
    }
}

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
    std::thread writer([&] { WriteBytes(fifo, grid); });
    const std::string piped(reader.Read(fifo.string()));
    writer.join();
    EXPECT_EQ(piped, grid);
#endif
}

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
    for (const std::size_t at : {0, 15, 16, 17, 31, 100, 101, 102, 4079, 4080, 4081, 4799, 4800, 4806}) {
        bytes[at] = '\n';
        ++expected;
    }
    for (std::size_t at = 2000; at < 2000 + 16 * 3; ++at) {
        bytes[at] = '\n';
        ++expected;
    }
    sink.Write(bytes.data(), bytes.size());
    sink.Write(bytes.data() + 15, 2);  // two more
    EXPECT_EQ(sink.LineEnds(), expected + 2);
    EXPECT_EQ(sink.Rows(), expected + 1) << "the first line end is the header's";
    sink.Close();
}

#ifndef _WIN32
TEST(DescriptorSink, WriteErrorNamesTheOutput) {
    const int fd = platform::OpenExistingForWriting("/dev/full");
    ASSERT_GE(fd, 0);
    DescriptorSink sink(fd, "table.txt", true);
    try {
        sink.Write("x\r\n", 3);
        FAIL() << "a write to /dev/full succeeded";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("'table.txt'"), std::string::npos) << error.what();
    }
}
#endif

}  // namespace
}  // namespace varnolt::cli::testing
