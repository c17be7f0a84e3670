// Outputs named through symbolic links, run as a user runs the tool: a link is followed as cp follows
// it. A regular file at its end is replaced by the new table (renamed over it from beside it), a link
// that leads nowhere gets its file created, and anything else (a device, standard output) is written
// into; the links themselves always stay links.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tool_process.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "a file that was there before\n";

struct LinkCase {
    const char* name;
    // Makes the links (and files) in the folder; the grid "day001.epr" is there already.
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
    // The file that must hold the table afterwards, and the names that must still be links.
    const char* written;
    std::vector<const char*> links;
    // A site series is written instead of a table.
    bool sites = false;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OutputLink, TheFileAtTheEndGetsTheOutputAndTheLinksStay) {
    const LinkCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    c.make(dir.Path());
    std::vector<std::string> args = c.args;
    args.push_back("day001.epr");

    const ToolRun run = RunTool(args, dir.Path());

    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = ReadBytes(dir / c.written);
    if (c.sites) {
        EXPECT_EQ(written.rfind("site,", 0), 0u) << written.substr(0, 80);
    } else {
        EXPECT_TRUE(written == RegularTable()) << written.substr(0, 80);
    }
    for (const char* link : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link << " is no link now";
    }
    for (const fs::path& folder : {dir.Path(), dir / "sub", dir / "far"}) {
        if (fs::exists(folder)) {
            EXPECT_TRUE(HiddenNames(folder).empty()) << "a temporary file was left in " << folder;
        }
    }
}

const auto precious = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, kPrecious);
};

INSTANTIATE_TEST_SUITE_P(
    Tool, OutputLink,
    ::testing::Values(LinkCase{"LinkToARegularFile",
                               [](const fs::path& d) {
                                   precious(d / "target.txt");
                                   fs::create_symlink("target.txt", d / "link.txt");
                               },
                               {"-f", "-o", "link.txt"},
                               "target.txt",
                               {"link.txt"}},
                      LinkCase{"LinkThatLeadsNowhereWithoutForce",
                               [](const fs::path& d) { fs::create_symlink("made.txt", d / "link.txt"); },
                               {"-o", "link.txt"},
                               "made.txt",
                               {"link.txt"}},
                      // Each relative target is read from its own link's folder.
                      LinkCase{"ChainOfRelativeLinksAcrossFolders",
                               [](const fs::path& d) {
                                   precious(d / "far" / "final.txt");
                                   fs::create_directory(d / "sub");
                                   fs::create_symlink("../far/final.txt", d / "sub" / "hop.txt");
                                   fs::create_symlink("sub/hop.txt", d / "link.txt");
                               },
                               {"-f", "-o", "link.txt"},
                               "far/final.txt",
                               {"link.txt", "sub/hop.txt"}},
                      LinkCase{"DerivedNameInAFolderIsALink",
                               [](const fs::path& d) {
                                   precious(d / "far" / "kept.txt");
                                   fs::create_directory(d / "sub");
                                   fs::create_symlink(d / "far" / "kept.txt", d / "sub" / "day001.txt");
                               },
                               {"-f", "-d", "sub"},
                               "far/kept.txt",
                               {"sub/day001.txt"}},
                      LinkCase{"SiteSeriesIntoALink",
                               [](const fs::path& d) {
                                   precious(d / "far" / "sites.csv");
                                   fs::create_symlink("far/sites.csv", d / "link.csv");
                               },
                               {"-f", "--site", "0,0", "--date", "2005-01-01", "-o", "link.csv"},
                               "far/sites.csv",
                               {"link.csv"},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// /dev/stdout leads to the file standard output is open on: it is written into, as "-o -" writes it,
// without --force, and neither /dev/stdout nor a link to it is replaced.
TEST(OutputLink, StandardOutputRedirectedIntoAFileGetsTheTable) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    fs::create_symlink("/dev/stdout", dir / "out-link.txt");
    for (const char* output : {"/dev/stdout", "out-link.txt", "/proc/self/fd/1"}) {
        WriteBytes(dir / "out.txt", "");
        const std::string outPath = (dir / "out.txt").string();
        ToolProcess process({"-o", output, "day001.epr"}, dir.Path(), fs::temp_directory_path(), {}, outPath);
        const ToolRun run = process.Wait();
        EXPECT_EQ(run.status, 0) << output << ": " << run.err;
        EXPECT_TRUE(ReadBytes(dir / "out.txt") == RegularTable()) << output;
        EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
        EXPECT_TRUE(fs::is_symlink(dir / "out-link.txt"));
    }
    EXPECT_TRUE(HiddenNames(dir.Path()).empty());
}

}  // namespace
}  // namespace varnolt::cli::testing
