// Failures as data: what failed, on which line and column, worded by each front end in its own terms.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/conversion_error.h"
#include "grid_generator.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace varnolt {
namespace {

// Front-end words that no cause of the library holds, to show where a front end's own words go.
constexpr FrontEndTerms kTerms{"TOMS-CHOICE", "HEADER-CHOICE", "PRODUCT-CHOICE", "DATE-SOURCE",
                               "DATE-CHOICE"};

using examples::GridShape;
using examples::JoinLines;
using examples::SplitLines;

// A declared 30 x 4 grid: two lines per band, the second holding 5 values and the band's label.
GridShape Declared() {
    return examples::ShapeOf(30, -145.0, 10.0, 4, -30.0, 20.0);
}

struct FailureCase {
    const char* name;
    // The file is built only when its case runs. The lambdas below capture nothing, which is what
    // lets them convert to this plain function pointer.
    std::string (*file)();
    GridMode mode;
    Failure what;
    std::size_t line;
    std::size_t column;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const FailureCase kFailures[] = {
    {"LineShort",
     [] {
         std::vector<std::string> lines = SplitLines(examples::MakeGridText(Declared()));
         // Columns 1 to 40 stay, so the first one lacking is 41.
         lines[3].resize(40);
         return JoinLines(lines);
     },
     GridMode::Auto, Failure::LineShort, 4, 41},
    {"TextAfterValues",
     [] {
         std::vector<std::string> lines = SplitLines(examples::MakeGridText(Declared()));
         // After the line's 76 columns and two blanks, the x stands in column 79.
         lines[5] += "  x";
         return JoinLines(lines);
     },
     GridMode::Auto, Failure::TextAfterValues, 6, 79},
    {"LatitudeLabelMismatch",
     [] {
         std::vector<std::string> lines = SplitLines(examples::MakeGridText(Declared()));
         // The 16 kept columns hold the values, so only the label is wrong; after one more blank
         // it starts in column 18.
         lines[4] = lines[4].substr(0, 16) + " lat =  10.0";
         return JoinLines(lines);
     },
     GridMode::Auto, Failure::LatitudeLabelMismatch, 5, 18},
    {"LineMissing",
     [] {
         std::vector<std::string> lines = SplitLines(examples::MakeGridText(Declared()));
         lines.resize(8);
         return JoinLines(lines);
     },
     GridMode::Auto, Failure::LineMissing, 9, 0},
    {"DeclarationUnreadable",
     [] {
         GridShape shape = Declared();
         shape.longitudeLine = " Longitudes:  30 bins centered on somewhere";
         return examples::MakeGridText(shape);
     },
     GridMode::Auto, Failure::DeclarationUnreadable, 0, 0},
    {"DeclarationMissing",
     [] {
         GridShape shape;
         shape.longitudeLine = " no declaration";
         shape.latitudeLine = " none either";
         return examples::MakeGridText(shape);
     },
     GridMode::Header, Failure::DeclarationMissing, 2, 0},
    {"TooFewLines",
     [] {
         std::vector<std::string> lines = SplitLines(examples::MakeGridText());
         // With 100 lines left, the first absent one is 101.
         lines.resize(100);
         return JoinLines(lines);
     },
     GridMode::Toms, Failure::TooFewLines, 101, 0},
};

// Serves the TEST_P cases only: the plain TESTs that share its name below derive from
// ::testing::Test and take no parameter.
class FailureCauseTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureCauseTest, CausePointsIntoTheFileAndOnlyFrontEndsNameTheirChoices) {
    const FailureCase& c = GetParam();
    TableSettings options;
    options.grid = c.mode;
    try {
        ReadGridContents(c.file(), "grid.txt", options);
        // Without this, a file that reads without an exception would pass the test.
        FAIL() << "read without a failure";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Cause().what, c.what);
        EXPECT_EQ(error.Cause().line, c.line);
        EXPECT_EQ(error.Cause().column, c.column);
        const std::string plain = error.what();
        // The library's own wording must not spell out a command-line option; choices appear only
        // once a front end passes in its terms.
        EXPECT_EQ(plain.find("--"), std::string::npos) << plain;
        const std::string worded = error.Worded(kTerms);
        // (A missing declaration and a file too short for a grid say what is missing, not where.)
        if (c.line != 0 && c.what != Failure::DeclarationMissing && c.what != Failure::TooFewLines) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that the text begins with this prefix.
            EXPECT_EQ(worded.rfind("line " + std::to_string(c.line), 0), 0u) << worded;
        }
        // Both declaration failures have to suggest the TOMS choice. Comparing with a bool also
        // requires that the other failures do not.
        const bool hinted = c.what == Failure::DeclarationUnreadable || c.what == Failure::DeclarationMissing;
        EXPECT_EQ(worded.find("TOMS-CHOICE reads it by the 288 x 180 rules") != std::string::npos, hinted)
            << worded;
        // The header choice may be named only where it was asked for and the declaration is
        // absent.
        EXPECT_EQ(worded.find("HEADER-CHOICE") != std::string::npos, c.what == Failure::DeclarationMissing)
            << worded;
    }
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FailureCauseTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A NUL byte ends the text: the failure it leads to keeps its cause, and says where the NUL stands.
TEST(FailureCauseTest, NulByteKeepsTheCause) {
    std::string text = examples::MakeGridText(Declared());
    std::size_t lineStart = 0;
    for (int line = 1; line < 6; ++line) {
        lineStart = text.find("\r\n", lineStart) + 2;
    }
    text[lineStart + 10] = '\0';
    try {
        ReadGridContents(text, "grid.txt");
        FAIL() << "read without a failure";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Cause().what, Failure::LineShort);
        EXPECT_EQ(error.Cause().line, 6u);
        EXPECT_EQ(error.Cause().nulLine, 6u);
        EXPECT_EQ(error.Cause().nulColumn, 11u);
        EXPECT_EQ(std::string(error.what())
                      .rfind("the file holds a NUL byte at line 6, column 11, where its text "
                             "ends: line 6 is short",
                             0),
                  0u)
            << error.what();
    }
}

TEST(FailureCauseTest, ASeriesFileWithoutADateNamesTheFrontEndsDateChoiceOnlyWhenWorded) {
    std::vector<std::string> lines = examples::SplitLines(examples::MakeGridText());
    // The name "grid.epr" gives no date either, so both sources fail.
    lines[0] = " no date here";
    try {
        DescribeSeriesFile(examples::JoinLines(lines), "grid.epr", {});
        FAIL() << "described without a date";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Cause().what, Failure::NoDate);
        // The plain text stops before the advice; Worded adds the part after the semicolon.
        EXPECT_STREQ(error.what(), "neither its first line nor its name gives a date");
        EXPECT_EQ(
            error.Worded(kTerms),
            "neither its first line nor its name gives a date; DATE-CHOICE sets the date of a single file");
    }
}

TEST(GridReasonTest, TheChoicesAreNamedInTheFrontEndsTerms) {
    TableSettings options;
    options.grid = GridMode::Toms;
    const GridContents contents = ReadGridContents(examples::MakeGridText(), "grid.epr", options);
    EXPECT_EQ(contents.choice.Reason(kTerms),
              "the 288 x 180 TOMS grid, as TOMS-CHOICE asks (lines 2 and 3 are not read)");

    // The same options carry on from read to read: the product set here still holds for the last
    // one.
    options.grid = GridMode::Auto;
    options.product = "ozone";
    const GridContents named = ReadGridContents(examples::MakeGridText(), "grid.epr", options);
    EXPECT_EQ(named.product.SourceText(kTerms), "PRODUCT-CHOICE");
    EXPECT_EQ(named.date.SourceText(kTerms), "first line");

    // A date given in the options wins over the one in the first line. DATE-SOURCE tells where a
    // date came from, whereas DATE-CHOICE appears in advice on how to set one.
    options.date = GridDate{2001, 2, 3};
    EXPECT_EQ(ReadGridContents(examples::MakeGridText(), "grid.epr", options).date.SourceText(kTerms),
              "DATE-SOURCE");
}

}  // namespace
}  // namespace varnolt
