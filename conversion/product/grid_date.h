#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/conversion_error.h"

namespace varnolt {

// The years a file's date may name.
inline constexpr int kFirstDateYear = 1900;
inline constexpr int kLastDateYear = 2199;

// A file's date: a day, or a whole month (day 0).
struct GridDate {
    int year = 0;
    int month = 0;
    int day = 0;  // 0 for a monthly file

    bool Monthly() const { return day == 0; }
    // "YYYY-MM-DD", or "YYYY-MM" for a monthly file.
    std::string Text() const;
    // Days since 1970-01-01 of the day (of the first of the month for a monthly file).
    std::int64_t DaysSinceEpoch() const;
    // Days in the month.
    int DaysInMonth() const;
    friend bool operator==(const GridDate&, const GridDate&) = default;
};

enum class DateSource { FirstLine, FileName, Given, None };  // Given: by the user (--date, DATE)

struct DateReading {
    std::optional<GridDate> date;
    DateSource source = DateSource::None;
    // Where the date came from, in words: "first line", "file name", the front end's name for a given date
    // (`terms.dateSource`), or "none".
    std::string_view SourceText(const FrontEndTerms& terms) const;
    // When the first line and the file name both give a date and they differ: the name's date, which lost.
    std::optional<GridDate> nameDisagrees;
    // When the first line's day of the year is not that of its date (which wins): that day of the year.
    std::optional<int> dayOfYearDisagrees;
    // Without a date: what is wrong with a date that the first line (or else the name) begins to give, such
    // as "Feb 29, 2005", a year outside those accepted, or a word that is no month. Empty when neither
    // begins one. A first line whose date cannot be is not passed over for the name's.
    std::string problem;
};

// Dates as the first line gives them (" Day: 227 Aug 15, 1993", " Day: 227   August 15, 1993",
// " Month: January 1982", and a month as "mmmYY" as Meteor-3 monthly means begin: " aug93  monthly mean";
// blanks and letter case free), and as file names give them (gaYYMMDD.*, gmYYMM.*, *_YYYYMMDD.txt,
// *_YYYYMM.txt, *_mmmYY.*).
std::optional<GridDate> DateFromFirstLine(std::string_view firstLine);
std::optional<GridDate> DateFromFileName(std::string_view fileName);
// Both together: the first line wins, the name is the fallback.
DateReading RecogniseDate(std::string_view firstLine, std::string_view fileName);

// A date as the user gives it: "YYYY-MM-DD" (a day) or "YYYY-MM" (a month), of a year the reader accepts.
// Nothing when the text is no such date.
std::optional<GridDate> ParseGivenDate(std::string_view text);

// The dates ParseGivenDate takes, as every front end words a refusal: "a day YYYY-MM-DD or a month
// YYYY-MM of the years 1900 to 2199".
std::string GivenDateForms();

// The date of a file: `given` when there is one (--date), else as its first line or name tells it.
DateReading DateOfFile(std::string_view firstLine, std::string_view fileName,
                       const std::optional<GridDate>& given);

}  // namespace varnolt
