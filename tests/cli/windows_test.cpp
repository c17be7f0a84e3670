// What differs on Windows: folder separators and drive letters in names, letter case, names beyond the
// ANSI code page and beyond 260 characters, wildcards, the replacement of an existing table, the help and
// the resources of the program files. Built for Windows only, run under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/output_sink.h"
#include "files/table_file.h"
#include "grid_generator.h"
#include "output_naming.h"
#include "tool_platform.h"
#include "tool_process.h"
#include "varnolt_version.h"

namespace varnolt::cli::testing {
namespace {

namespace fs = std::filesystem;

// One case for the naming of a table put in a given folder: the folder as typed, the input as
// typed and the full name expected, compared as exact text, so the kind of separator matters too.
struct PlacedName {
    const char* directory;
    const char* input;
    const char* output;
};

// GoogleTest finds this overload by the argument's namespace and uses it to name a case in its
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const PlacedName& c, std::ostream* os) {
    *os << "'" << c.input << "' in '" << c.directory << "'";
}

class NameInFolder : public ::testing::TestWithParam<PlacedName> {};

TEST_P(NameInFolder, BothSeparatorsAndDrivesEndAFolder) {
    // The folders of the input are dropped and its extension gives way to ".txt": with "out",
    // "data\2005\day001.epr" gives "out\day001.txt". A folder that already ends in a separator
    // keeps its own, so "out/" gives "out/day001.txt". "D:" ends a folder as a separator does.
    // After a bare "C:" no separator is put in, since "C:\x.txt" would mean the root of the drive
    // and not its current folder.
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
    // Both files hold the same bytes, so a comparison by content could not tell them apart as the
    // last check demands.
    WriteBytes(dir / "day001.epr", "grid");
    WriteBytes(dir / "other.epr", "grid");
    // The hard link has a name that differs in more than letter case, so the match below can come
    // only from the identity of the file on disk, not from its name.
    fs::create_hard_link(dir / "day001.epr", dir / "hard.epr");
    const std::string base = platform::TextFromPath(dir.Path());
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "\\DAY001.EPR"));
    // No folder "sub" is made: "sub/.." has to cancel out in the name itself.
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "/sub/../Day001.epr"));
    // Neither name exists here, so there is no file identity to ask for and the names alone must
    // decide.
    EXPECT_TRUE(SameFile(base + "\\missing.txt", base + "\\MISSING.TXT")) << "one name, before it exists";
    EXPECT_TRUE(SameFile(base + "\\day001.epr", base + "\\hard.epr"));
    EXPECT_FALSE(SameFile(base + "\\day001.epr", base + "\\other.epr"));
}

TEST(Tool, NamesWithAccentsAndBlanksInFoldersAndFiles) {
    TempDir dir;
    fs::create_directory(dir / "été 2005");
    WriteBytes(dir / "été 2005/données du jour.epr", RegularGrid());
    // Without -d the table goes beside its input, here into the accented folder and not into the
    // tool's working folder.
    const ToolRun beside = RunTool({"été 2005\\données du jour.epr"}, dir.Path());
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(ReadBytes(dir / "été 2005/données du jour.txt"), RegularTable());

    // The folder after -d does not exist yet; the run has to make it, and the listing below shows
    // that nothing but the table is left in it.
    const ToolRun elsewhere = RunTool({"-d", "tableaux à part", "été 2005/données du jour.epr"}, dir.Path());
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(Listing(dir / "tableaux à part"), std::vector<std::string>{"données du jour.txt"});
    EXPECT_EQ(ReadBytes(dir / "tableaux à part/données du jour.txt"), RegularTable());

    const ToolRun missing = RunTool({"absent é.epr"}, dir.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open input file 'absent é.epr': No such file or directory"),
              std::string::npos)
        << missing.err;
    // The failed run must have left no table behind. The expected order is that of the bytes: in
    // UTF-8 "é" begins with C3, which comes after "t" (74).
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"tableaux à part", "été 2005"}));
}

TEST(Tool, ExistingTableRefusedWithoutForceAndReplacedWholeWithIt) {
    TempDir dir;
    WriteBytes(dir / "jour é.epr", RegularGrid());
    WriteBytes(dir / "jour é.txt", "an older table\r\n");
    const ToolRun refused = RunTool({"jour é.epr"}, dir.Path());
    // Status 2 marks a run that was refused, as opposed to 1, which the tests here expect when a
    // file cannot be opened, matched or written.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("'jour é.txt' exists; --force replaces it"), std::string::npos) << refused.err;
    // Checked before the forced run, which replaces these bytes.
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
    // Without a valid handle nothing would hold the table, the forced run could replace it and the
    // checks below would fail for the wrong reason.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle stays open for the whole run and is closed only afterwards. --force lifts the
    // refusal of an existing table but cannot get past the sharing mode, so the run must end with
    // status 1 and leave the older bytes.
    const ToolRun run = RunTool({"-f", "day001.epr"}, dir.Path());
    ::CloseHandle(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write output file 'day001.txt'"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir / "day001.txt"), "an older table\r\n");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "day001.txt"}))
        << "no temporary file left";
}

// A table being written shows in the user's folder as Windows programs show their temporary files: a
// name of the form "~NAME.XXXXXX.tmp", hidden; the finished table is not hidden.
TEST(AtomicTableFile, TemporaryFileIsHiddenUnderANameReadAsTemporary) {
    TempDir dir;
    // C3 9F is "ß" in UTF-8, the character U+00DF of the wide strings below.
    const std::string target = platform::TextFromPath(dir.Path() / platform::PathFromText("gro\xC3\x9F.txt"));
    AtomicTableFile file(target, 0644);
    // The name is compared as UTF-16, where "ß" is one unit; in UTF-8 it takes two bytes and the
    // length worked out below would be one too small.
    const std::wstring temporary = platform::PathFromText(file.TemporaryPath()).filename().wstring();
    // rfind with position 0 looks at the start of the string alone, which makes it a test for the
    // prefix.
    EXPECT_EQ(temporary.rfind(L"~gro\u00DF.txt.", 0), 0u) << platform::TextFromWide(temporary);
    // The prefix "~groß.txt." has 10 characters; 6 that vary and the 4 of ".tmp" make 20.
    EXPECT_EQ(temporary.size(), std::wstring(L"~gro\u00DF.txt.").size() + 6 + 4);
    EXPECT_EQ(temporary.substr(temporary.size() - 4), L".tmp");
    const DWORD hidden = ::GetFileAttributesW(platform::SystemName(file.TemporaryPath()).c_str());
    // INVALID_FILE_ATTRIBUTES has its bits all set, so without this check a failed call would pass
    // as a hidden file.
    ASSERT_NE(hidden, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(hidden & FILE_ATTRIBUTE_HIDDEN, 0u);
    // From here the sink writes through the descriptor taken from the table file. It is closed
    // before the commit, so that the bytes are written out and the sink no longer holds the file
    // open when it gets its final name.
    DescriptorSink sink(file.TakeDescriptor(), target, true);
    sink.Write("ID\r\n", 4);
    sink.Close();
    file.Commit(false);
    EXPECT_EQ(ReadBytes(platform::PathFromText(target)), "ID\r\n");
    const DWORD shown = ::GetFileAttributesW(platform::SystemName(target).c_str());
    // A failed call would fail the next check as well; this one tells a missing table from one
    // left hidden.
    ASSERT_NE(shown, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(shown & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"gro\xC3\x9F.txt"});
}

// Standard output open on an input, written from its start or appended to: refused, the input kept.
TEST(Tool, StandardOutputOnTheInputIsRefused) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    WriteBytes(dir / "other.epr", RegularGrid());
    const std::string input = platform::TextFromPath(dir / "day001.epr");
    for (const bool append : {false, true}) {
        // Two ways to write to standard output: a table sent there with "-o -", and the report of
        // --info. In the second the clash is with the last input, given in capitals, so a check of
        // the first input alone, or of the names' exact text, would miss it. With both ways of
        // opening, that makes four runs.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-o", "-", "day001.epr"}, {"--info", "other.epr", "DAY001.EPR"}}) {
            // The fifth argument opens the tool's standard output on the input file itself, the
            // last one chooses between writing from its start and appending.
            ToolProcess process(args, dir.Path(), fs::temp_directory_path(), {}, input, append);
            const ToolRun run = process.Wait();
            EXPECT_EQ(run.status, 2) << args[0] << (append ? ", appended" : "");
            EXPECT_NE(run.err.find("standard output is the input file"), std::string::npos) << run.err;
            // Read again after each run: one byte of output, or a file cut to nothing, would show
            // here.
            EXPECT_EQ(ReadBytes(dir / "day001.epr"), RegularGrid())
                << args[0] << (append ? ", appended" : "");
        }
    }
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "other.epr"}));
}

TEST(Tool, CubeNeedsNetcdfWhichTheWindowsBuildLeavesOut) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    const ToolRun run = RunTool({"--cube", "days.nc", "day001.epr"}, dir.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--cube needs NetCDF, which this build of varnolt-convert lacks"),
              std::string::npos)
        << run.err;
    // Neither a cube nor a table for the input may appear: the refusal comes before any output is
    // made.
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"day001.epr"});
}

TEST(Tool, OutputThatIsTheInputInOtherLetterCaseIsRefused) {
    TempDir dir;
    WriteBytes(dir / "day001.epr", RegularGrid());
    // The input is "day001.epr" in the same folder, so each of these names the input through other
    // letter case, the last with ".\" before it as well.
    for (const char* output : {"DAY001.EPR", "Day001.epr", ".\\DAY001.epr"}) {
        // -f is given so that the refusal cannot come from the rule against replacing an existing
        // file.
        const ToolRun run = RunTool({"-f", "-o", output, "day001.epr"}, dir.Path());
        EXPECT_EQ(run.status, 2) << output;
        EXPECT_NE(run.err.find("input file itself"), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(dir / "day001.epr"), RegularGrid()) << output;
    }
    // Two inputs whose tables differ in letter case alone would land on one file.
    WriteBytes(dir / "other.epr", RegularGrid());
    // The second input leads through a folder "sub" that does not exist and back. Their tables
    // would be "out\day001.txt" and "out\DAY001.txt", one file on Windows.
    const ToolRun both = RunTool({"-d", "out", "day001.epr", "sub\\..\\DAY001.epr"}, dir.Path());
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("would both be written"), std::string::npos) << both.err;
    // No "out" is listed: the clash is found before the output folder is made.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"day001.epr", "other.epr"}));
}

TEST(Tool, WildcardsOutsideQuotesNameTheMatchingFiles) {
    TempDir dir;
    fs::create_directory(dir / "data");
    for (const char* name : {"data/day002.epr", "data/day001.epr", "data/day003.ept"}) {
        WriteBytes(dir / name, RegularGrid());
    }
    // A folder whose name fits the pattern. It must be passed over: were it taken as an input, the
    // count below would be 3 files and not 2.
    fs::create_directory(dir / "data/folder.epr");
    const ToolRun run = RunTool({"-d", "out", "data\\*.epr"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    // day003.ept does not fit "*.epr" and gives no table.
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"day001.txt", "day002.txt"}));
    EXPECT_NE(run.err.find("converted 2 of 2 files"), std::string::npos) << run.err;

    // Quoted (the blank makes the test's command line quote it), a wildcard is part of the name.
    const ToolRun quoted = RunTool({"-d", "out", "data/day *.epr"}, dir.Path());
    // The name is looked up as it stands, no such file exists, and the message must repeat it with
    // its wildcard.
    EXPECT_EQ(quoted.status, 1);
    EXPECT_NE(quoted.err.find("'data/day *.epr'"), std::string::npos) << quoted.err;
    // A wildcard that matches nothing is named as such, however the tool meets it.
    struct Unmatched {
        std::vector<std::string> args;
        std::string pattern;
    };
    // The patterns are tried where a table, a report or a site series is asked for. In the second
    // case another input does exist; the run must still end with status 1, and -f keeps the table
    // made above from causing a refusal with status 2.
    for (const Unmatched& c :
         {Unmatched{{"data/*.xyz"}, "data/*.xyz"},
          Unmatched{{"-f", "-d", "out", "data\\day00?.zzz", "data\\day001.epr"}, "data\\day00?.zzz"},
          Unmatched{{"--info", "data/*.xyz"}, "data/*.xyz"},
          Unmatched{{"--site", "0,0", "*.xyz"}, "*.xyz"}}) {
        const ToolRun none = RunTool(c.args, dir.Path());
        EXPECT_EQ(none.status, 1);
        EXPECT_NE(none.err.find("no file matches '" + c.pattern + "'"), std::string::npos) << none.err;
        // The system's general wording for a bad name would not tell the user that the pattern
        // found nothing.
        EXPECT_EQ(none.err.find("Invalid argument"), std::string::npos) << none.err;
    }
    // Compares names alone: the failed runs add no file to "out", though the case with -f may
    // write day001.txt anew.
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"day001.txt", "day002.txt"}));
}

// The help speaks of Windows' devices and console events, not of POSIX ones.
TEST(Tool, HelpShowsWindowsExamplesAndLeavesOutTheCube) {
    TempDir dir;
    const ToolRun help = RunTool({"--help"}, dir.Path());
    EXPECT_EQ(help.status, 0);
    for (const char* present : {"-d tables data\\*.ept", "--site LAT,LON", "A device (NUL)", "Ctrl+Break"}) {
        EXPECT_NE(help.out.find(present), std::string::npos) << present << "\n" << help.out;
    }
    // "data/" stands for examples with POSIX separators; the Windows help must write them with a
    // backslash, as in the list above.
    for (const char* absent : {"--cube", "data/", "| head", "/dev/null", "hang-up", "owner"}) {
        EXPECT_EQ(help.out.find(absent), std::string::npos) << absent;
    }
}

// Names longer than MAX_PATH (260 characters) reach the API in the \\?\ form, which every call takes up to
// 32,767 characters; shorter ones and devices as they are.
TEST(LongNames, SystemNameGivesTheFullFormBeyondTheLimit) {
    EXPECT_EQ(platform::SystemName("day001.epr"), L"day001.epr");
    EXPECT_EQ(platform::SystemName("NUL"), L"NUL");
    std::string folders;
    std::wstring wideFolders;
    // Six folders of 50 letters, from "aaa…" to "fff…", each with its separator: 306 characters,
    // beyond MAX_PATH whatever comes before them. The wide copy has backslashes, as the full form
    // needs them.
    for (int i = 0; i < 6; ++i) {
        folders += std::string(50, 'a' + i) + "/";
        wideFolders += std::wstring(50, L'a' + i) + L"\\";
    }
    EXPECT_EQ(platform::SystemName("C:/data/" + folders + "x/../day001.epr"),
              L"\\\\?\\C:\\data\\" + wideFolders + L"day001.epr");
    // For a share, "\\?\UNC\" takes the place of the two leading backslashes: "\\server\share"
    // becomes "\\?\UNC\server\share".
    EXPECT_EQ(platform::SystemName("\\\\server\\share\\" + folders + "day001.epr"),
              L"\\\\?\\UNC\\server\\share\\" + wideFolders + L"day001.epr");
    // A name already in the full form must pass unchanged, even with the "/" that the folders
    // bring into it here.
    const std::string given = "\\\\?\\C:\\data\\" + folders;
    EXPECT_EQ(platform::SystemName(given), platform::WideFromText(given));
    // A relative name is made full, against the current folder.
    wchar_t current[MAX_PATH];
    // When the buffer is large enough, the call returns the length without the final null, which
    // is what the string below is built from.
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_GT(length, 0u);
    std::wstring expected = L"\\\\?\\" + std::wstring(current, length);
    // The current folder ends in a backslash only when it is the root of a drive, such as "C:\"; a
    // second one must not be added there.
    if (expected.back() != L'\\') {
        expected += L'\\';
    }
    EXPECT_EQ(platform::SystemName(folders + "day001.epr"), expected + wideFolders + L"day001.epr");
}

// Reads a file through the platform calls, which take names beyond MAX_PATH. A file that cannot be
// opened gives a text in place of its bytes, so the comparison in the test fails and shows why.
std::string ReadLongName(const std::string& path) {
    const int fd = platform::OpenForReading(path);
    if (fd < 0) {
        return "(cannot open)";
    }
    std::string bytes;
    char block[65536];
    // A read may return less than a block, so the loop goes on until a call returns 0 or a
    // negative value.
    for (std::ptrdiff_t n; (n = platform::ReadSome(fd, block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<std::size_t>(n));
    }
    platform::CloseFile(fd);
    return bytes;
}

TEST(Tool, NamesLongerThanMaxPath) {
    TempDir dir;
    const std::string base = platform::TextFromPath(dir.Path()) + "\\";
    std::string folder;  // relative to the test's folder: six names of 51 characters, é among them
    for (int i = 0; i < 6; ++i) {
        // 49 letters and "é" make 50 characters, 51 with the backslash; six of them make 306. In
        // UTF-8 "é" takes two bytes, so the string itself grows by 52 a turn, to 312.
        folder += std::string(49, 'a' + i) + "é\\";
        // CreateDirectoryW makes just the last folder of a name, so they are made one by one from
        // the outside in.
        ASSERT_TRUE(::CreateDirectoryW(platform::SystemName(base + folder).c_str(), nullptr)) << folder;
    }
    // Makes sure that the names are long enough to put the test to use; size() counts bytes, a few
    // more than there are characters.
    ASSERT_GT(base.size() + folder.size(), 300u);
    const int fd = platform::CreateForWriting(base + folder + "day001.epr");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::WriteSome(fd, RegularGrid().data(), RegularGrid().size()),
              static_cast<std::ptrdiff_t>(RegularGrid().size()));
    platform::CloseFile(fd);

    // Given relative to the working folder, the name is by itself beyond the limit.
    const ToolRun beside = RunTool({folder + "day001.epr"}, dir.Path());
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(ReadLongName(base + folder + "day001.txt"), RegularTable());
    // The same command again, without --force: status 2 can come only if the check for an existing
    // table also works on long names.
    const ToolRun refused = RunTool({folder + "day001.epr"}, dir.Path());
    EXPECT_EQ(refused.status, 2) << "the existing long-named table is seen";

    // A new long folder made for the tables, an absolute input with "/" and a wildcard.
    std::string absolute = base + folder + "day*.epr";
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    // The new table folder keeps this run clear of the table made above, so no --force is needed.
    const ToolRun elsewhere = RunTool({"-d", folder + "tables à part", absolute}, dir.Path());
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(ReadLongName(base + folder + "tables à part\\day001.txt"), RegularTable());

    // The site series goes through its own output file, here too under a long name; the check
    // below looks for the start of its heading.
    const ToolRun series =
        RunTool({"--site", "0,0", "-o", folder + "site.csv", folder + "day001.epr"}, dir.Path());
    ASSERT_EQ(series.status, 0) << series.err;
    EXPECT_NE(ReadLongName(base + folder + "site.csv").find("site,date,"), std::string::npos);
    EXPECT_EQ(RunTool({"--info", folder + "day001.epr"}, dir.Path()).status, 0);
}

// Both programs carry the icon, the version record and a manifest that declares them long-path aware.
class ProgramFile : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ProgramFile, CarriesTheIconTheVersionRecordAndALongPathAwareManifest) {
    // The programs lie beside the test program.
    std::wstring path(32768, L'\0');
    // The buffer holds the longest name Windows allows, 32,767 characters, and a null. The call
    // returns the number of characters copied, and the string is cut to it.
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    path = (fs::path(path).parent_path() / GetParam()).wstring();
    // Lets unique_ptr free the module when the test ends, also when an ASSERT leaves it early.
    struct Release {
        void operator()(HMODULE module) const { ::FreeLibrary(module); }
    };
    // Loaded as data, the program is not run and its own libraries are not needed; its resources
    // can still be found.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, Release> module(
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(module) << platform::TextFromWide(path);
    // The resource types are given by number: 14 for the icon group, 24 for the manifest and 16
    // for the version record.
    EXPECT_NE(::FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << "icon";
    const HRSRC manifest = ::FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr) << "manifest";
    // A resource is not ended by a null, so its length must come from SizeofResource. The memory
    // belongs to the module and is not freed separately; the string takes a copy.
    const std::string text(static_cast<const char*>(::LockResource(::LoadResource(module.get(), manifest))),
                           ::SizeofResource(module.get(), manifest));
    EXPECT_NE(text.find(">true</longPathAware>"), std::string::npos) << text;
    EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos) << text;

    const HRSRC version = ::FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    ASSERT_NE(version, nullptr) << "version record";
    // The record's texts are UTF-16: the product and file versions and the language (English, United
    // Kingdom; 080904E4).
    const std::wstring record(
        static_cast<const wchar_t*>(::LockResource(::LoadResource(module.get(), version))),
        ::SizeofResource(module.get(), version) / sizeof(wchar_t));
    // The search runs over the whole record, nulls between its texts included, so it shows that a
    // text is there but not under which key.
    for (const wchar_t* part : {L"080904E4", L"ProductVersion", VARNOLT_VERSION_WIDE, L"Varnolt Converter"}) {
        EXPECT_NE(record.find(part), std::wstring::npos) << platform::TextFromWide(part);
    }
    // The numbers Explorer shows: the file and product versions of the fixed part, the project's and a 0.
    const auto* bytes =
        static_cast<const unsigned char*>(::LockResource(::LoadResource(module.get(), version)));
    // The same record as bytes, to find the fixed part by its signature, FEEF04BD, stored with the
    // lowest byte first.
    const std::string raw(reinterpret_cast<const char*>(bytes), ::SizeofResource(module.get(), version));
    const std::size_t fixed = raw.find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(fixed, std::string::npos) << "VS_FIXEDFILEINFO";
    VS_FIXEDFILEINFO info{};
    // Keeps the copy below within the record.
    ASSERT_LE(fixed + sizeof(info), raw.size());
    // Copied rather than read through a cast pointer, since the place found in the string need not
    // be aligned for the struct.
    std::memcpy(&info, raw.data() + fixed, sizeof(info));
    // Each DWORD carries two numbers of 16 bits. A version 1.2.3 gives high 0x00010002 and low
    // 0x00030000, whose lower half is the fourth number, 0.
    const DWORD high = (VARNOLT_VERSION_MAJOR << 16) | VARNOLT_VERSION_MINOR;
    const DWORD low = VARNOLT_VERSION_PATCH << 16;
    EXPECT_EQ(info.dwFileVersionMS, high);
    EXPECT_EQ(info.dwFileVersionLS, low);
    EXPECT_EQ(info.dwProductVersionMS, high);
    EXPECT_EQ(info.dwProductVersionLS, low);
}

// The second program is tested only in builds that define VARNOLT_HAS_WINDOW; the comma stands
// inside the condition so that the list stays valid without it.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramFile,
                         ::testing::Values(L"varnolt-convert.exe"
#ifdef VARNOLT_HAS_WINDOW
                                           ,
                                           L"varnolt.exe"
#endif
                                           ));

}  // namespace
}  // namespace varnolt::cli::testing
