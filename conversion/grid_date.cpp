/*
 * Finds the date of a grid from the first line of its file and from the file's name, and does
 * calendar arithmetic on it. RecogniseDate runs both searches and prefers the first line. Each
 * search cuts out candidate numbers, with -1 or 0 standing for unreadable ones, and passes them
 * through Checked, which alone builds the dates. A day of 0 stands for a date that names only a
 * month.
 */
#include "grid_date.h"

#include <cstdio>
#include <vector>

#include "name_text.h"

namespace varnolt {

namespace {

using text::BaseName;
using text::IsDigit;
using text::IsLetter;
using text::Lowered;

constexpr std::string_view kMonths[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};

// A month by its English name or its first three letters, any letter case; 0 when it is none.
int MonthOf(std::string_view word) {
    // Only a three-letter word is compared with the shortened names, so "janu" matches nothing;
    // "sept" is the one four-letter short form accepted. "may" is both a full and a short name and
    // gives 5 either way.
    const std::string lowered = Lowered(word);
    for (int i = 0; i < 12; ++i) {
        const std::string_view name = kMonths[i];
        if (lowered == name || (lowered.size() == 3 && name.substr(0, 3) == lowered) ||
            (lowered == "sept" && i == 8)) {
            return i + 1;
        }
    }
    return 0;
}

bool IsLeap(int year) {
    // Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since month - 1 indexes the table without a check.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::optional<GridDate> Checked(int year, int month, int day) {
    // The order of the tests matters: the month is proved to be 1 to 12 before MonthLength uses it
    // as an index. Day 0 passes, as the mark of a monthly date, so callers that need a real day
    // must test for it themselves.
    if (year < kFirstDateYear || year > kLastDateYear || month < 1 || month > 12 || day < 0 || day > MonthLength(year, month)) {
        return std::nullopt;
    }
    return GridDate{year, month, day};
}

// The words of a line: runs of letters or of digits, each with its position; other characters separate.
struct Token {
    // A view into the line given to Tokens, so a token must not outlive that line's text.
    std::string_view text;
    bool number = false;
};

std::vector<Token> Tokens(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsDigit(c) || IsLetter(c)) {
            const bool number = IsDigit(c);
            const std::size_t start = i;
            // A run ends where the kind of character changes, not only at a separator: "Aug15"
            // gives the tokens "Aug" and "15". The first character belongs to the run, so the loop
            // always moves forward.
            while (i < line.size() && (number ? IsDigit(line[i]) : IsLetter(line[i]))) {
                ++i;
            }
            tokens.push_back({line.substr(start, i - start), number});
        } else {
            ++i;
        }
    }
    return tokens;
}

int NumberOf(std::string_view digits) {
    int value = 0;
    // Reading at most six digits keeps the value within int. A longer run gives -1 instead of its
    // first six digits, so "1993081" is not taken for 199308.
    for (const char c : digits.substr(0, 6)) {
        value = value * 10 + (c - '0');
    }
    return digits.size() > 6 ? -1 : value;
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    // Reads exactly `count` digits or gives -1; a position past the end counts as a missing digit,
    // so callers need not check the length first.
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 93 gives 1993 and 5 gives 2005; the split lies at 70. The result still has to pass the year
// range in Checked.
int CenturyYear(int twoDigits) {
    // The instruments flew from 1978 on: 78 to 99 are of the 1900s, the rest of the 2000s.
    return twoDigits >= 70 ? 1900 + twoDigits : 2000 + twoDigits;
}

}  // namespace

std::string GridDate::Text() const {
    char text[16];
    if (Monthly()) {
        std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    }
    return text;
}

std::int64_t GridDate::DaysSinceEpoch() const {
    // Days from civil date (proleptic Gregorian calendar).
    const int d = Monthly() ? 1 : day;
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before.
    const int y = month <= 2 ? year - 1 : year;
    // Division truncates towards zero, so a negative year is shifted by 399 first to round down to
    // its 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // March becomes month 0 and February month 11; the formula gives the days before the month,
    // for example 306 before January.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and the last term sets 1970-01-01 to 0: era 4, year 369 of it and
    // day 306 give 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

int GridDate::DaysInMonth() const {
    return MonthLength(year, month);
}

// Looks for either pattern at each token in turn and returns the first date that passes Checked; a
// match with impossible numbers does not end the search. The day of the year must be a number, but
// it is not compared with the month and day.
std::optional<GridDate> DateFromFirstLine(std::string_view firstLine) {
    const std::vector<Token> tokens = Tokens(firstLine);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = Lowered(tokens[i].text);
        // "Day: 227 Aug 15, 1993": the day of the year, the month, the day, the year.
        if (word == "day" && i + 4 < tokens.size() && tokens[i + 1].number && !tokens[i + 2].number &&
            tokens[i + 3].number && tokens[i + 4].number) {
            const int month = MonthOf(tokens[i + 2].text);
            if (month != 0) {
                // Checked lets day 0 through, which here would turn a daily line into a monthly
                // date.
                if (auto date = Checked(NumberOf(tokens[i + 4].text), month, NumberOf(tokens[i + 3].text));
                    date && date->day > 0) {
                    return date;
                }
            }
        }
        // "Month: January 1982".
        if (word == "month" && i + 2 < tokens.size() && !tokens[i + 1].number && tokens[i + 2].number) {
            const int month = MonthOf(tokens[i + 1].text);
            if (month != 0) {
                if (auto date = Checked(NumberOf(tokens[i + 2].text), month, 0)) {
                    return date;
                }
            }
        }
    }
    return std::nullopt;
}

// Tries the patterns in order, and a "ga" or "gm" name whose digits make no date goes on to the
// next one. The name is lowered first, so "GA930815.X" gives 1993-08-15.
std::optional<GridDate> DateFromFileName(std::string_view fileName) {
    const std::string name = Lowered(BaseName(fileName));
    const std::string_view text = name;
    // gaYYMMDD.* (a day) and gmYYMM.* (a month).
    if (text.size() >= 9 && text.substr(0, 2) == "ga" && text[8] == '.') {
        const int yy = Digits(text, 2, 2);
        const int mm = Digits(text, 4, 2);
        const int dd = Digits(text, 6, 2);
        if (yy >= 0 && mm >= 0 && dd > 0) {
            if (auto date = Checked(CenturyYear(yy), mm, dd)) {
                return date;
            }
        }
    }
    if (text.size() >= 7 && text.substr(0, 2) == "gm" && text[6] == '.') {
        const int yy = Digits(text, 2, 2);
        const int mm = Digits(text, 4, 2);
        if (yy >= 0 && mm >= 0) {
            if (auto date = Checked(CenturyYear(yy), mm, 0)) {
                return date;
            }
        }
    }
    // *_YYYYMMDD.txt and *_YYYYMM.txt.
    if (text.size() > 4 && text.substr(text.size() - 4) == ".txt") {
        const std::string_view stem = text.substr(0, text.size() - 4);
        const std::size_t underscore = stem.rfind('_');
        if (underscore != std::string_view::npos) {
            const std::string_view digits = stem.substr(underscore + 1);
            // These reads may run past a short digit string, which gives -1; the length tests
            // below then demand exactly 8 or 6 characters after the last underscore.
            const int year = Digits(digits, 0, 4);
            const int month = Digits(digits, 4, 2);
            if (digits.size() == 8 && year >= 0 && month >= 0) {
                const int day = Digits(digits, 6, 2);
                if (day > 0) {
                    return Checked(year, month, day);
                }
            } else if (digits.size() == 6 && year >= 0 && month >= 0) {
                return Checked(year, month, 0);
            }
        }
    }
    return std::nullopt;
}

DateReading RecogniseDate(std::string_view firstLine, std::string_view fileName) {
    DateReading reading;
    const auto fromLine = DateFromFirstLine(firstLine);
    const auto fromName = DateFromFileName(fileName);
    if (fromLine) {
        reading.date = fromLine;
        reading.source = DateSource::FirstLine;
        // A name that gives another date does not change the result; it is only reported beside
        // it.
        if (fromName && !(*fromName == *fromLine)) {
            reading.nameDisagrees = fromName;
        }
    } else if (fromName) {
        reading.date = fromName;
        reading.source = DateSource::FileName;
    }
    return reading;
}

}  // namespace varnolt
