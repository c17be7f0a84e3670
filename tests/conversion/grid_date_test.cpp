/*
 * Pins down how a grid's date is recognised from its first line or its file name, and the calendar
 * arithmetic behind it. The parameterised cases feed both texts to RecogniseDate and compare the
 * date, the source it came from and the problem reported. A usable first line wins over the name,
 * and an impossible one yields no date at all rather than falling back. Separate tests cover
 * contradictions, which are kept beside the date instead of refusing it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "product/grid_date.h"

namespace varnolt {
namespace {

struct DateCase {
    const char* name;
    const char* firstLine;
    const char* fileName;
    const char* date;  // "" for none
    DateSource source;
    const char* problem = "";  // part of the problem of a date that cannot be
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DateCase.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class RecogniseDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(RecogniseDateTest, FromTheFirstLineElseTheName) {
    const DateCase& c = GetParam();
    const DateReading reading = RecogniseDate(c.firstLine, c.fileName);
    // An absent date is turned into an empty text, so cases with and without a date share one
    // comparison.
    EXPECT_EQ(reading.date ? reading.date->Text() : std::string(), c.date);
    EXPECT_EQ(reading.source, c.source);
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
    // The search above succeeds for any report when the case names no problem; this line makes
    // such a case demand that none was reported, and the others that one was.
    EXPECT_EQ(reading.problem.empty(), std::string(c.problem).empty()) << reading.problem;
}

// Two-digit years in names are spread over two centuries: ga930815 is 1993, ga050101 is 2005. In
// ga991341 both the month 13 and the day 41 are impossible, and the month is the one reported. A
// dash counts as a sign only where a number starts, so "-5" is refused but "Aug-15-1993" is read.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecogniseDateTest,
    ::testing::Values(
        DateCase{"day_abbreviated", " Day: 227 Aug 15, 1993    EP/TOMS", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"day_full_month", " Day: 227        August 15, 1993", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"day_single_digit", " Day: 152 Jun  1, 2007    OMI TO3", "", "2007-06-01",
                 DateSource::FirstLine},
        DateCase{"day_upper_case", " DAY: 60 FEB 29, 2000", "", "2000-02-29", DateSource::FirstLine},
        DateCase{"month", " Month: January 1982   Nimbus-7", "", "1982-01", DateSource::FirstLine},
        DateCase{"name_ga", "", "ga930815.ept", "1993-08-15", DateSource::FileName},
        DateCase{"name_ga_2000s", "", "/x/ga050101.epa", "2005-01-01", DateSource::FileName},
        DateCase{"name_gm", "", "gm8201.n7t", "1982-01", DateSource::FileName},
        DateCase{"name_omi_day", "", "L3_ozone_omi_20070601.txt", "2007-06-01", DateSource::FileName},
        DateCase{"name_omi_month", "", "L3_ozone_omi_200706.txt", "2007-06", DateSource::FileName},
        // A Meteor-3 monthly mean, by its first line or by its name.
        DateCase{"month_as_one_word", " aug93  monthly mean           Meteor-3    Version: 0.9", "m3.mon",
                 "1993-08", DateSource::FirstLine},
        DateCase{"name_month_as_one_word", " monthly mean  Meteor-3", "data/m3_aug93.mon", "1993-08",
                 DateSource::FileName},
        // Dates that cannot be, named; an impossible first line does not fall back to the name.
        DateCase{"impossible_day_no_fall_back", " Day: 60 Feb 30, 1999", "ga990301.ept", "", DateSource::None,
                 "the first line's date cannot be: 1999 has no February 30"},
        DateCase{"not_a_leap_year", " Day: 60 Feb 29, 2005", "", "", DateSource::None,
                 "2005 has no February 29"},
        DateCase{"year_0", " Day: 1 Jan 1, 0", "", "", DateSource::None,
                 "the year 0 lies outside the years 1900 to 2199"},
        DateCase{"day_400", " Day: 400 Aug 15, 1993", "", "", DateSource::None,
                 "the day of the year 400 does not exist"},
        DateCase{"no_month", " Day: 227 Smarch 15, 1993", "", "", DateSource::None, "'Smarch' is no month"},
        DateCase{"no_month_of_a_monthly_file", " Month: Smarch 1982", "", "", DateSource::None,
                 "'Smarch' is no month"},
        DateCase{"impossible_name", "", "ga991341.ept", "", DateSource::None,
                 "the file name's date cannot be: there is no month 13"},
        DateCase{"signed_numbers", " Day: -5 Jan -1, -2005", "", "", DateSource::None,
                 "the first line's date cannot be: '-5' has a sign"},
        DateCase{"signed_year_of_a_month", " Month: January +1982", "", "", DateSource::None,
                 "'+1982' has a sign"},
        DateCase{"dash_between_words_is_no_sign", " Day: 227 Aug-15-1993", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"neither", " EP/TOMS REFLECTIVITY", "grid.txt", "", DateSource::None}));

TEST(RecogniseDate, DayOfTheYearThatDisagreesIsKeptAndTheDateWins) {
    // August 15, 1993 is day 227: 212 days up to the end of July, plus 15. The 300 written here
    // contradicts that and is handed back without changing the date.
    const DateReading reading = RecogniseDate(" Day: 300 August 15, 1993", "");
    ASSERT_TRUE(reading.date);
    EXPECT_EQ(reading.date->Text(), "1993-08-15");
    EXPECT_EQ(reading.dayOfYearDisagrees, 300);
    EXPECT_FALSE(RecogniseDate(" Day: 227 August 15, 1993", "").dayOfYearDisagrees);
    EXPECT_FALSE(RecogniseDate(" Day: 366 Dec 31, 2004", "").dayOfYearDisagrees);  // a leap year
}

TEST(RecogniseDate, TheFirstLineWinsAndTheNameThatDisagreesIsKept) {
    const DateReading reading = RecogniseDate(" Day: 227 Aug 15, 1993", "ga930816.ept");
    ASSERT_TRUE(reading.date);
    EXPECT_EQ(reading.date->Text(), "1993-08-15");
    // Stops the test before the next line would read an absent date.
    ASSERT_TRUE(reading.nameDisagrees);
    EXPECT_EQ(reading.nameDisagrees->Text(), "1993-08-16");
    EXPECT_FALSE(RecogniseDate(" Day: 227 Aug 15, 1993", "ga930815.ept").nameDisagrees);
}

TEST(GridDate, DaysSinceTheEpochAndMonthLengths) {
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ((GridDate{1970, 1, 1}.DaysSinceEpoch()), 0);
    EXPECT_EQ((GridDate{1969, 12, 31}.DaysSinceEpoch()), -1);
    // 23 years of 365 days make 8395, the leap days of 1972 to 1992 add 6, and 226 days lead from
    // January 1 to August 15: 8627.
    EXPECT_EQ((GridDate{1993, 8, 15}.DaysSinceEpoch()), 8627);
    EXPECT_EQ((GridDate{2000, 2, 29}.DaysSinceEpoch()), 11016);
    // Day 0 marks a date that is a whole month; Text then leaves the day out, as the last check
    // shows.
    EXPECT_EQ((GridDate{2007, 6, 0}.DaysSinceEpoch()), 13665) << "a month counts from its first day";
    // 2000 is a leap year because 400 divides it; 1900 is not, being divisible by 100 but not by
    // 400.
    EXPECT_EQ((GridDate{2000, 2, 0}.DaysInMonth()), 29);
    EXPECT_EQ((GridDate{1900, 2, 0}.DaysInMonth()), 28);
    EXPECT_EQ((GridDate{2007, 6, 0}.Text()), "2007-06");
}

}  // namespace
}  // namespace varnolt
