/*
 * Checks how the bytes of a grid file are cut into lines and how a NUL byte in them is located and
 * reported. Splitting, walking and counting are three routes over the same text and must agree on
 * the number of lines: fixed cases settle the rules, and pseudo-random texts compare the walk with
 * the count. A NUL ends the text for all of them, which is why its line and column are put before
 * the cause of a later error. The last test covers a file that cannot be opened.
 */
#include "grid/grid_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "files/input_loading.h"

namespace varnolt {
namespace {

struct SplitCase {
    const char* name;
    // A std::string rather than a C string, as some cases hold a NUL; their literals carry the s
    // suffix, which keeps the bytes after it.
    std::string bytes;
    std::vector<std::string> lines;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitGridLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitGridLinesTest, GivesTheLinesAsTheFileWritesThem) {
    const SplitCase& c = GetParam();
    std::vector<std::string> got;
    for (std::string_view line : SplitGridLines(c.bytes)) {
        // Copies each view into a string so that the result compares directly with the expected
        // lines.
        got.emplace_back(line);
    }
    EXPECT_EQ(got, c.lines);
    // The walk returns the number of lines it visited, so an empty callback turns it into a
    // counter.
    EXPECT_EQ(ForEachGridLine(c.bytes, [](std::string_view) {}), c.lines.size());
    EXPECT_EQ(CountGridLines(c.bytes), c.lines.size());
}

using namespace std::string_literals;

// CR LF is one terminator, but LF CR is two and leaves an empty line between them. A terminator at
// the end opens no further line: "\n" is one empty line, not two. A NUL right after a terminator
// adds no line either, so "ab\n\0cd" gives just "ab".
INSTANTIATE_TEST_SUITE_P(
    Terminators, SplitGridLinesTest,
    ::testing::Values(SplitCase{"empty_file", "", {}}, SplitCase{"no_terminator", "abc", {"abc"}},
                      SplitCase{"crlf", "a\r\nb\r\n", {"a", "b"}}, SplitCase{"lf", "a\nb\n", {"a", "b"}},
                      SplitCase{"cr", "a\rb\r", {"a", "b"}},
                      SplitCase{"cr_before_a_later_lf", "a\rb\rc\nd\re", {"a", "b", "c", "d", "e"}},
                      SplitCase{"lf_cr_adds_empty_line", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"cr_cr_lf_adds_empty_line", "a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"last_line_without_terminator", "a\r\nb", {"a", "b"}},
                      SplitCase{"lone_terminator", "\n", {""}},
                      SplitCase{"empty_lines", "\r\n\r\n", {"", ""}},
                      SplitCase{"nul_ends_the_text", "ab\0cd\nef"s, {"ab"}},
                      SplitCase{"nul_at_line_start", "ab\n\0cd"s, {"ab"}},
                      SplitCase{"nul_first", "\0ab"s, {}},
                      SplitCase{"blanks_and_tabs_kept", "  a \t\r\n\t", {"  a \t", "\t"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(CountGridLinesTest, CountsAsTheSplitFindsLinesInTextsOfEveryLength) {
    // Texts of CR, LF, NUL and letters, long enough that pairs fall across the blocks the count reads at
    // once; the same pseudo-random texts on every run.
    std::uint32_t state = 12345;
    const auto next = [&] {
        // Unsigned 32-bit arithmetic wraps by definition, so the sequence is the same on every
        // platform; the higher bits are returned because the low ones of such a generator repeat
        // quickly.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fffu;
    };
    // Lengths rise one by one up to 8 and then by about an eighth, so short texts are covered
    // densely and long ones cheaply.
    for (std::size_t length = 0; length < 600; length += 1 + length / 8) {
        for (int round = 0; round < 20; ++round) {
            std::string text(length, 'a');
            for (char& c : text) {
                const unsigned pick = next() % 16;
                // CR and LF each take 5 of 16 picks, which makes pairs and runs frequent. NUL
                // appears only in every fourth round, so that the other rounds are counted to
                // their full length.
                c = pick < 5 ? '\r' : pick < 10 ? '\n' : pick == 10 && round % 4 == 0 ? '\0' : 'a';
            }
            ASSERT_EQ(CountGridLines(text), ForEachGridLine(text, [](std::string_view) {}))
                << "length " << length << ", round " << round;
        }
    }
}

struct NulCase {
    const char* name;
    std::string text;
    std::optional<NulByte> where;
};

void PrintTo(const NulCase& c, std::ostream* os) {
    *os << c.name;
}

class NulByteTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulByteTest, FoundAtItsLineAndColumn) {
    const NulCase& c = GetParam();
    const std::optional<NulByte> found = FindNulByte(c.text);
    // Has to be an ASSERT: the branch below reads c.where whenever something was found.
    ASSERT_EQ(found.has_value(), c.where.has_value());
    if (found) {
        EXPECT_EQ(found->line, c.where->line);
        EXPECT_EQ(found->column, c.where->column);
        EXPECT_EQ(std::string(WithNulByte(c.text, ConversionError("cause")).what()),
                  "the file holds a NUL byte at line " + std::to_string(c.where->line) + ", column " +
                      std::to_string(c.where->column) + ", where its text ends: cause");
    } else {
        EXPECT_STREQ(WithNulByte(c.text, ConversionError("cause")).what(), "cause");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, NulByteTest,
    ::testing::Values(NulCase{"none", "a\nb\n", std::nullopt},
                      NulCase{"first_byte", std::string("\0a", 2), NulByte{1, 1}},
                      NulCase{"inside_a_line", std::string("ab\ncd\0e", 8), NulByte{2, 3}},
                      NulCase{"after_crlf", std::string("ab\r\n\0", 5), NulByte{2, 1}},
                      NulCase{"after_cr", std::string("ab\r\0", 4), NulByte{2, 1}}),
    [](const ::testing::TestParamInfo<NulCase>& info) { return std::string(info.param.name); });

TEST(ReadWholeFileTest, AMissingFileNamesThePathAndTheCause) {
    try {
        ReadWholeFile("/nonexistent-folder/x.epa");
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "cannot open input file '/nonexistent-folder/x.epa': No such file or directory");
    }
}

}  // namespace
}  // namespace varnolt
