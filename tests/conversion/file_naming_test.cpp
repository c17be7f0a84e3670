// The rules of file names every front end keeps: the parts of a path, the derived table name and the
// same-file check.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "files/file_naming.h"
#include "temp_dir.h"

namespace varnolt {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The one splitter of paths, by this system's separators: the file's own name and the folder as typed.
struct PathCase {
    const char* path;
    const char* name;
    const char* folder;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.path;
}

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, NameAndFolderBySystemSeparators) {
    const PathCase& c = GetParam();
    EXPECT_EQ(PathName(c.path), c.name);
    EXPECT_EQ(PathFolder(c.path), c.folder);
    EXPECT_EQ(PathNameStart(c.path) + PathName(c.path).size(), std::string_view(c.path).size());
    const std::wstring wide(c.path, c.path + std::char_traits<char>::length(c.path));  // ASCII
    EXPECT_EQ(PathName(wide), std::wstring(c.name, c.name + std::char_traits<char>::length(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Paths, PathParts,
                         ::testing::Values(
                             PathCase{"ga.txt", "ga.txt", ""},
                             PathCase{"/tmp/data/ga.txt", "ga.txt", "/tmp/data"},
                             PathCase{"/ga.txt", "ga.txt", "/"}, PathCase{"data//ga.txt", "ga.txt", "data/"},
                             PathCase{"data/", "", "data"},
#ifdef _WIN32
                             PathCase{"C:\\data\\ga.txt", "ga.txt", "C:\\data"},
                             PathCase{"C:\\ga.txt", "ga.txt", "C:\\"}, PathCase{"C:ga.txt", "ga.txt", "C:"},
                             PathCase { "C:/data\\ga.txt", "ga.txt", "C:/data" }
#else
                                           // A backslash or a colon is part of a name here.
                                           PathCase{"C:\\data\\ga.txt", "C:\\data\\ga.txt", ""},
                                           PathCase{"C:ga.txt", "C:ga.txt", ""},
                                           PathCase{"x:/ga.txt", "ga.txt", "x:"}
#endif
                             ),
                         [](const auto& info) { return "path" + std::to_string(info.index); });

struct NameCase {
    const char* input;
    const char* output;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.input;
}

class DerivedName : public ::testing::TestWithParam<NameCase> {};

// The last three characters become "txt", whatever they are: a character is one code point, so a name
// never ends in a broken UTF-8 sequence and the tool and the windows propose the same name.
TEST_P(DerivedName, LastThreeCharactersBecomeTxt) {
    EXPECT_EQ(DerivedTableName(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DerivedName,
    ::testing::Values(NameCase{"data/day001.epa", "data/day001.txt"},
                      NameCase{"C:\\data\\oz.ept", "C:\\data\\oz.txt"}, NameCase{"x.txt", "x.txt"},
                      NameCase{"x.TXT", "x.txt"}, NameCase{"x.html", "x.htxt"}, NameCase{"grid", "gtxt"},
                      // accented: two bytes a character
                      NameCase{"donn\xC3\xA9\xC3\xA9\xC3\xA9", "donntxt"},
                      NameCase{"jour.\xC3\xA9pr", "jour.txt"},
                      NameCase{"\xC3\xA9t\xC3\xA9.epr", "\xC3\xA9t\xC3\xA9.txt"},
                      // CJK: three bytes a character
                      NameCase{"a.\xE6\x97\xA5\xE6\x9C\xAC", "atxt"},
                      NameCase{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5", "\xE6\x97\xA5txt"},
                      // three characters or fewer
                      NameCase{"abc", "txt"}, NameCase{"a", "txt"}, NameCase{"", "txt"},
                      NameCase{"\xC3\xA9\xC3\xA9\xC3\xA9", "txt"},
                      NameCase{"\xE6\x97\xA5\xE6\x9C\xAC", "txt"}));

TEST(CharacterCount, CountsCodePoints) {
    EXPECT_EQ(CharacterCount(""), 0u);
    EXPECT_EQ(CharacterCount("abcd"), 4u);
    EXPECT_EQ(CharacterCount("\xC3\xA9t\xC3\xA9"), 3u);
    EXPECT_EQ(CharacterCount("\xE6\x97\xA5\xE6\x9C\xAC.x"), 4u);
}

// On Windows the letter case of names is the tool's Windows test's (tests/cli/windows_test.cpp).
#ifndef _WIN32
TEST(SameFile, TextNormalFormAndIdentity) {
    TempDir dir;
    const fs::path a = dir / "a.epr";
    dir.Write("a.epr", "grid");
    dir.Write("b.epr", "grid");
    fs::create_hard_link(a, dir / "hard.epr");
    fs::create_symlink(a, dir / "soft.epr");
    fs::create_directory(dir / "sub");
    const std::string base = dir.Path().string();
    EXPECT_TRUE(SameFile("x.epr", "x.epr"));  // equal text, even when missing
    EXPECT_TRUE(SameFile("", ""));
    EXPECT_FALSE(SameFile("", a.string()));  // an empty path names no file
    EXPECT_TRUE(SameFile(a.string(), base + "/sub/../a.epr"));
    EXPECT_TRUE(SameFile(a.string(), base + "//./a.epr"));
    EXPECT_TRUE(SameFile(a.string(), base + "/hard.epr"));
    EXPECT_TRUE(SameFile(base + "/soft.epr", a.string()));
    EXPECT_TRUE(SameFile(base + "/missing.txt", base + "/sub/../missing.txt"));
    EXPECT_TRUE(SameFile(dir.Write("donn\xC3\xA9"
                                   "es.epr",
                                   "grid"),
                         base + "/sub/../donn\xC3\xA9"
                                "es.epr"));
    EXPECT_FALSE(SameFile(a.string(), base + "/b.epr"));
    EXPECT_FALSE(SameFile(base + "/missing.txt", base + "/other.txt"));
}

// Letter case counts as the file system at the paths counts it; the rule can also be given.
TEST(SameFile, LetterCase) {
    TempDir dir;
    const std::string lower = dir.Write("grid.epr", "grid");
    const std::string upper = (dir.Path() / "GRID.EPR").string();
    EXPECT_TRUE(SameFile(lower, upper, CaseRule::Insensitive));
    EXPECT_FALSE(SameFile(lower, upper, CaseRule::Sensitive));
    // Asked, this machine's file system tells whether case matters; where it does not, "GRID.EPR" names
    // the grid file itself.
    EXPECT_EQ(SameFile(lower, upper), fs::exists(upper));
    EXPECT_EQ(SameFile((dir.Path() / "missing.txt").string(), (dir.Path() / "MISSING.TXT").string()),
              fs::exists(upper));
}
#endif

}  // namespace
}  // namespace varnolt
