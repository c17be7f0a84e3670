/*
 * Finds the date of a grid file from its first line, its name or a date the user gives. A line is
 * cut into tokens of letters or digits and matched against the daily, monthly and compact forms,
 * while a name is matched by fixed positions. Both readers return a Found, which tells apart no
 * date at all, a valid date, and a date begun that cannot be, with its problem. RecogniseDate
 * weighs the two results, the line before the name. The calendar helpers index tables by month, so
 * a month must be known to be 1 to 12 before they are called.
 */
#include "product/grid_date.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "base/name_text.h"
#include "files/file_naming.h"

namespace varnolt {

namespace {

using text::IsDigit;
using text::IsLetter;
using text::Lowered;

// Lower case and calendar order both matter: MonthOf compares lowered words with these and returns
// the index plus one, and MonthName goes the other way.
constexpr std::string_view kMonths[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};

// A month by its English name or its first three letters, any letter case; 0 when it is none.
int MonthOf(std::string_view word) {
    const std::string lowered = Lowered(word);
    for (int i = 0; i < 12; ++i) {
        const std::string_view name = kMonths[i];
        // "Aug" and "August" both give 8, while "augu" gives 0. Index 8 is September, whose
        // four-letter short form is accepted too.
        if (lowered == name || (lowered.size() == 3 && name.substr(0, 3) == lowered) ||
            (lowered == "sept" && i == 8)) {
            return i + 1;
        }
    }
    return 0;
}

// Centuries are leap years only when 400 divides them: 2000 is one, 1900 and 2100 are not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, because it indexes the table unchecked.
int MonthLength(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Day 0 passes, since it marks a whole month. The tests run from left to right, so MonthLength is
// reached only with a valid month.
std::optional<GridDate> Checked(int year, int month, int day) {
    if (year < kFirstDateYear || year > kLastDateYear || month < 1 || month > 12 || day < 0 ||
        day > MonthLength(year, month)) {
        return std::nullopt;
    }
    return GridDate{year, month, day};
}

// The words of a line: runs of letters or of digits, each with its position; other characters separate.
struct Token {
    std::string_view text;
    bool number = false;
    std::size_t at = 0;  // where it starts in the line
    // Kept apart from `text`, so that NumberOf sees digits alone and the readers can refuse the
    // sign by name.
    char sign = '\0';    // a number's "-" or "+" written right before it, where no letter or digit precedes
};

// "Day: 227 Aug 15, 1993" gives Day, 227, Aug, 15 and 1993; "aug93" gives two tokens that touch,
// which the compact form relies on. The tokens are views into `line`, which must outlive them.
std::vector<Token> Tokens(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsDigit(c) || IsLetter(c)) {
            const bool number = IsDigit(c);
            const std::size_t start = i;
            while (i < line.size() && (number ? IsDigit(line[i]) : IsLetter(line[i]))) {
                ++i;
            }
            char sign = '\0';
            // In "Aug -15" the "-" follows a blank and is a sign; in "1993-08" it follows a digit
            // and merely separates.
            if (number && start > 0 && (line[start - 1] == '-' || line[start - 1] == '+') &&
                (start == 1 || !(IsDigit(line[start - 2]) || IsLetter(line[start - 2])))) {
                sign = line[start - 1];
            }
            tokens.push_back({line.substr(start, i - start), number, start, sign});
        } else {
            ++i;
        }
    }
    return tokens;
}

// Reading stops at six digits so that the sum cannot overflow an int; a longer run gives -1, which
// lies outside the accepted years and days of the year.
int NumberOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits.substr(0, 6)) {
        value = value * 10 + (c - '0');
    }
    return digits.size() > 6 ? -1 : value;
}

// Reads exactly `count` digits from `at`, and gives -1 when the text ends early or another
// character stands there. With "ga930815.txt", position 4 and count 2 give 8.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The split lies at 70: 70 gives 1970, 93 gives 1993 and 69 gives 2069.
int CenturyYear(int twoDigits) {
    // The instruments flew from 1978 on: 78 to 99 are of the 1900s, the rest of the 2000s.
    return twoDigits >= 70 ? 1900 + twoDigits : 2000 + twoDigits;
}

std::string MonthName(int month) {
    std::string name(kMonths[month - 1]);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// What keeps a year, month and day (0 for a month) from being a date; empty when they are one.
std::string WhyNoDate(int year, int month, int day) {
    // The year and month are tested before the day, because MonthLength and MonthName both need a
    // valid month. For 2005, 2, 29 the result is "2005 has no February 29".
    if (year < kFirstDateYear || year > kLastDateYear) {
        return "the year " + std::to_string(year) + " lies outside the years " +
               std::to_string(kFirstDateYear) + " to " + std::to_string(kLastDateYear);
    }
    if (month < 1 || month > 12) {
        return "there is no month " + std::to_string(month);
    }
    if (day < 0 || day > MonthLength(year, month)) {
        return std::to_string(year) + " has no " + MonthName(month) + " " + std::to_string(day);
    }
    return {};
}

std::string NoMonth(std::string_view word) {
    std::string problem(1, '\'');
    problem.append(word);
    problem.append("' is no month");
    return problem;
}

// The first of `tokens` that carries a sign: the numbers of a date have none.
const Token* Signed(std::initializer_list<const Token*> tokens) {
    // The earliest signed token in the caller's order is the one reported; the pointer stays valid
    // as long as the caller's tokens do.
    for (const Token* token : tokens) {
        if (token->sign != '\0') {
            return token;
        }
    }
    return nullptr;
}

std::string SignedNumber(const Token& token) {
    std::string problem(1, '\'');
    problem += token.sign;
    problem.append(token.text);
    problem.append("' has a sign, which no date's number has");
    return problem;
}

// Counts from 1: August 15, 1993 gives 227, and January 1 gives 1.
int DayOfYear(const GridDate& date) {
    return static_cast<int>(date.DaysSinceEpoch() - GridDate{date.year, 1, 1}.DaysSinceEpoch()) + 1;
}

// A date a line or name gives, or what is wrong with the one it begins to give.
struct Found {
    std::optional<GridDate> date;
    std::string problem;
    std::optional<int> dayOfYearDisagrees;
    // True once the text has the shape of a date, valid or not. It lets a caller tell "no date
    // here" from "a date that cannot be".
    bool begun = false;
};

// `day` 0 is a whole month; a day that a daily form gives as 0 is passed as -1.
Found Checking(int year, int month, int day) {
    Found found;
    found.begun = true;
    // Day 0 would pass WhyNoDate as a whole month, so the daily forms turn a written 0 into -1 to
    // have it refused here.
    found.problem = day == -1 ? "there is no day 0 of a month" : WhyNoDate(year, month, day);
    if (found.problem.empty()) {
        found.date = GridDate{year, month, day};
    }
    return found;
}

// A month written "mmmYY" ("aug93"): three letters of a month and two digits, together as one word.
std::optional<GridDate> CompactMonth(std::string_view word) {
    if (word.size() != 5 || !IsLetter(word[0]) || !IsLetter(word[1]) || !IsLetter(word[2])) {
        return std::nullopt;
    }
    const int month = MonthOf(word.substr(0, 3));
    const int yy = Digits(word, 3, 2);
    if (month == 0 || yy < 0) {
        return std::nullopt;
    }
    // Two-digit years land in 1970 to 2069, inside the accepted range, so a known month is enough
    // for a date.
    return Checked(CenturyYear(yy), month, 0);
}

Found ReadFirstLine(std::string_view firstLine) {
    const std::vector<Token> tokens = Tokens(firstLine);
    // A valid date later in the line still wins over this one, so the scan goes on after a failure
    // and keeps the first problem for the end.
    Found begun;  // the first date begun that cannot be
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = Lowered(tokens[i].text);
        // "Day: 227 Aug 15, 1993": the day of the year, the month, the day, the year.
        if (word == "day" && i + 4 < tokens.size() && tokens[i + 1].number && !tokens[i + 2].number &&
            tokens[i + 3].number && tokens[i + 4].number) {
            const int month = MonthOf(tokens[i + 2].text);
            Found found;
            // The sign is looked for first, because the digits alone would read "-15" as a plain
            // 15.
            if (const Token* sign = Signed({&tokens[i + 1], &tokens[i + 3], &tokens[i + 4]})) {
                found.begun = true;
                found.problem = SignedNumber(*sign);
            } else if (month == 0) {
                found.begun = true;
                found.problem = NoMonth(tokens[i + 2].text);
            } else {
                const int day = NumberOf(tokens[i + 3].text);
                found = Checking(NumberOf(tokens[i + 4].text), month, day == 0 ? -1 : day);
            }
            const int dayOfYear = NumberOf(tokens[i + 1].text);
            if (found.date) {
                const int days = IsLeap(found.date->year) ? 366 : 365;
                // A day of the year that the year lacks, such as 366 in 1993, voids the date. One
                // that exists but belongs to another day is just noted, and the written date
                // stands.
                if (dayOfYear < 1 || dayOfYear > days) {
                    found.date.reset();
                    found.problem = "the day of the year " + std::to_string(dayOfYear) + " does not exist";
                } else if (dayOfYear != DayOfYear(*found.date)) {
                    found.dayOfYearDisagrees = dayOfYear;
                }
            }
            if (found.date) {
                return found;
            }
            if (!begun.begun) {
                begun = found;
            }
        }
        // "Month: January 1982".
        if (word == "month" && i + 2 < tokens.size() && !tokens[i + 1].number && tokens[i + 2].number) {
            const int month = MonthOf(tokens[i + 1].text);
            Found found;
            if (tokens[i + 2].sign != '\0') {
                found.begun = true;
                found.problem = SignedNumber(tokens[i + 2]);
            } else if (month == 0) {
                found.begun = true;
                found.problem = NoMonth(tokens[i + 1].text);
            } else {
                found = Checking(NumberOf(tokens[i + 2].text), month, 0);
            }
            if (found.date) {
                return found;
            }
            if (!begun.begun) {
                begun = found;
            }
        }
    }
    // A failed daily or monthly form ends the reading here, so that the compact form cannot stand
    // in for it.
    if (begun.begun) {
        return begun;
    }
    // " aug93  monthly mean": a month as one word of letters and digits.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& letters = tokens[i];
        const Token& digits = tokens[i + 1];
        const std::size_t end = digits.at + digits.text.size();
        // The two tokens must make up a whole word: a digit right before the letters or a letter
        // right after the digits rules them out. In " aug93  monthly mean" the word runs from 1 to
        // 6, with blanks on both sides.
        const bool alone = (letters.at == 0 || !IsDigit(firstLine[letters.at - 1])) &&
                           (end == firstLine.size() || !IsLetter(firstLine[end]));
        if (!letters.number && digits.number && digits.at == letters.at + letters.text.size() && alone) {
            if (const auto month = CompactMonth(firstLine.substr(letters.at, end - letters.at))) {
                Found found;
                found.begun = true;
                found.date = month;
                return found;
            }
        }
    }
    return {};
}

Found ReadFileName(std::string_view fileName) {
    // `text` is a view of this lowered copy, so the copy has to live as long as the matching does.
    const std::string name = Lowered(PathName(fileName));
    const std::string_view text = name;
    // gaYYMMDD.* (a day) and gmYYMM.* (a month).
    if (text.size() >= 9 && text.substr(0, 2) == "ga" && text[8] == '.') {
        const int yy = Digits(text, 2, 2);
        const int mm = Digits(text, 4, 2);
        const int dd = Digits(text, 6, 2);
        if (yy >= 0 && mm >= 0 && dd >= 0) {
            // Once the digits fit the form the answer is final, even if no such date exists:
            // "ga931315.txt" yields the problem of month 13 and no later form is tried.
            return Checking(CenturyYear(yy), mm, dd == 0 ? -1 : dd);
        }
    }
    if (text.size() >= 7 && text.substr(0, 2) == "gm" && text[6] == '.') {
        const int yy = Digits(text, 2, 2);
        const int mm = Digits(text, 4, 2);
        if (yy >= 0 && mm >= 0) {
            return Checking(CenturyYear(yy), mm, 0);
        }
    }
    const std::size_t dot = text.find('.');
    // The stem ends at the first dot and the date is sought after its last underscore, so
    // "a_b_199308.txt" is read from "199308".
    const std::string_view stem = text.substr(0, dot);
    const std::size_t underscore = stem.rfind('_');
    if (underscore == std::string_view::npos) {
        return {};
    }
    const std::string_view last = stem.substr(underscore + 1);
    // *_YYYYMMDD.txt and *_YYYYMM.txt.
    if (dot != std::string_view::npos && text.substr(dot) == ".txt") {
        // A part too short for these positions gives -1; the length tests below then shut out
        // longer runs, so that exactly eight or six digits count.
        const int year = Digits(last, 0, 4);
        const int month = Digits(last, 4, 2);
        if (last.size() == 8 && year >= 0 && month >= 0) {
            const int day = Digits(last, 6, 2);
            if (day >= 0) {
                return Checking(year, month, day == 0 ? -1 : day);
            }
        } else if (last.size() == 6 && year >= 0 && month >= 0) {
            return Checking(year, month, 0);
        }
    }
    // *_mmmYY.* (a month, as "m3_aug93.mon").
    if (dot != std::string_view::npos) {
        if (const auto month = CompactMonth(last)) {
            Found found;
            found.begun = true;
            found.date = month;
            return found;
        }
    }
    return {};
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

// Shifts the year to begin in March, which puts the leap day last, then counts whole 400-year eras
// of 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 +
// 135080 - 719468 gives 0.
std::int64_t GridDate::DaysSinceEpoch() const {
    // Days from civil date (proleptic Gregorian calendar).
    const int d = Monthly() ? 1 : day;
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

int GridDate::DaysInMonth() const {
    return MonthLength(year, month);
}

std::optional<GridDate> DateFromFirstLine(std::string_view firstLine) {
    return ReadFirstLine(firstLine).date;
}

std::optional<GridDate> DateFromFileName(std::string_view fileName) {
    return ReadFileName(fileName).date;
}

DateReading RecogniseDate(std::string_view firstLine, std::string_view fileName) {
    DateReading reading;
    const Found fromLine = ReadFirstLine(firstLine);
    const Found fromName = ReadFileName(fileName);
    if (fromLine.date) {
        reading.date = fromLine.date;
        reading.source = DateSource::FirstLine;
        reading.dayOfYearDisagrees = fromLine.dayOfYearDisagrees;
        // The whole date is compared, day included, so a monthly name beside a daily line counts
        // as differing even within the same month.
        if (fromName.date && !(*fromName.date == *fromLine.date)) {
            reading.nameDisagrees = fromName.date;
        }
    } else if (fromLine.begun) {
        // This branch stands before the name's on purpose: a bad date in the line leaves the
        // reading without a date, even when the name has a valid one.
        reading.problem = "the first line's date cannot be: " + fromLine.problem;
    } else if (fromName.date) {
        reading.date = fromName.date;
        reading.source = DateSource::FileName;
    } else if (fromName.begun) {
        reading.problem = "the file name's date cannot be: " + fromName.problem;
    }
    return reading;
}

std::string_view DateReading::SourceText(const FrontEndTerms& terms) const {
    switch (source) {
        case DateSource::FirstLine:
            return "first line";
        case DateSource::FileName:
            return "file name";
        case DateSource::Given:
            return terms.dateSource;
        case DateSource::None:
            break;
    }
    return "none";
}

std::string GivenDateForms() {
    return "a day YYYY-MM-DD or a month YYYY-MM of the years " + std::to_string(kFirstDateYear) + " to " +
           std::to_string(kLastDateYear);
}

std::optional<GridDate> ParseGivenDate(std::string_view text) {
    const auto digits = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9') {
                return -1;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The length is tested first, so that positions 4 and, for ten characters, 7 exist when they
    // are read.
    if ((text.size() != 7 && text.size() != 10) || text[4] != '-' || (text.size() == 10 && text[7] != '-')) {
        return std::nullopt;
    }
    GridDate date;
    date.year = digits(0, 4);
    date.month = digits(5, 2);
    date.day = text.size() == 10 ? digits(8, 2) : 0;
    // A written day of 0 is refused in the long form, as "1993-08-00" would otherwise pass for the
    // whole month. The month is settled here, before DaysInMonth indexes by it.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 0 ||
        (text.size() == 10 && date.day < 1)) {
        return std::nullopt;
    }
    if (date.year < kFirstDateYear || date.year > kLastDateYear || date.day > date.DaysInMonth()) {
        return std::nullopt;
    }
    return date;
}

DateReading DateOfFile(std::string_view firstLine, std::string_view fileName,
                       const std::optional<GridDate>& given) {
    // A given date ends the matter: line and name are not read, so no disagreement or problem is
    // reported.
    if (given) {
        DateReading reading;
        reading.date = given;
        reading.source = DateSource::Given;
        return reading;
    }
    return RecogniseDate(firstLine, fileName);
}

}  // namespace varnolt
