#include "grid/grid_declaration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

#include "base/name_text.h"
#include "base/number_format.h"

namespace varnolt {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
using text::IsDigit;
using text::IsLetter;
using text::Lower;

struct AxisWords {
    std::string_view keyword;  // lower case
    std::string_view name;     // for messages
    char negative;             // hemisphere letter of negative centres (upper case)
    char positive;
    // More than message text: OffTheGlobe tells the axes apart by this number, 2 for longitudes
    // and 3 for latitudes, and picks its limits by it.
    int lineNumber;
};

constexpr AxisWords kLongitudeWords{"longitudes", "longitude", 'W', 'E', 2};
constexpr AxisWords kLatitudeWords{"latitudes", "latitude", 'S', 'N', 3};

// A cursor over one header line that reads the parts of a declaration and remembers where it stopped.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    // A whole word, compared without regard to letter case.
    bool Word(std::string_view lowerWord) {
        // The cursor is never past the end, so this subtraction cannot wrap.
        if (text_.size() - pos_ < lowerWord.size()) {
            return false;
        }
        for (std::size_t i = 0; i < lowerWord.size(); ++i) {
            if (Lower(text_[pos_ + i]) != lowerWord[i]) {
                return false;
            }
        }
        const std::size_t end = pos_ + lowerWord.size();
        // A letter right after the match means a longer word: "bins" is not found in "binsize". A
        // digit or a colon may follow, as in "longitudes:".
        if (end < text_.size() && IsLetter(text_[end])) {
            return false;
        }
        pos_ = end;
        return true;
    }

    bool Char(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool Integer(int& value) {
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        // Asking for a digit first keeps out a minus sign, which from_chars would accept.
        if (begin == end || !IsDigit(*begin)) {
            return false;
        }
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        // A number too large for an int ends here with the cursor still before it, so ParseAxis
        // can quote it through Digits.
        if (ec != std::errc()) {
            return false;
        }
        pos_ += static_cast<std::size_t>(ptr - begin);
        return true;
    }

    // Digits with an optional decimal part; also counts the decimals written, for the rounding of the text.
    bool Number(double& value, int& decimals) {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        while (p < text_.size() && IsDigit(text_[p])) {
            ++p;
        }
        // A digit must come before the point, so ".5" is refused, while "5." is read as 5 with no
        // decimals.
        if (p == start) {
            return false;
        }
        decimals = 0;
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            while (p < text_.size() && IsDigit(text_[p])) {
                ++p;
                ++decimals;
            }
        }
        // Only the characters measured above are converted, so an exponent is never read: of "1e5"
        // the 1 is taken and "e5" is left for the next read. "179.75" gives 2 decimals.
        const auto [ptr, ec] = std::from_chars(text_.data() + start, text_.data() + p, value);
        if (ec != std::errc() || ptr != text_.data() + p) {
            return false;
        }
        pos_ = p;
        return true;
    }

    // One letter standing alone (not the start of a word).
    bool Letter(char& letter) {
        // Takes the W of "179.5 W to" but not that of "West", where another letter follows.
        if (pos_ < text_.size() && IsLetter(text_[pos_]) &&
            (pos_ + 1 == text_.size() || !IsLetter(text_[pos_ + 1]))) {
            letter = text_[pos_++];
            return true;
        }
        return false;
    }

    // Skips words made of letters (such as "centered on") up to the next thing that is not one. A word
    // that names a number that is none ("nan", "inf") is not skipped: it stands where a centre should.
    void SkipWords() {
        // On "centered on 179.5" the first two rounds pass the words, and the third finds no
        // letter at the '1' and stops there, with the blanks already skipped.
        for (;;) {
            SkipBlanks();
            const std::size_t start = pos_;
            while (pos_ < text_.size() && IsLetter(text_[pos_])) {
                ++pos_;
            }
            std::string word;
            for (std::size_t i = start; i < pos_; ++i) {
                word += Lower(text_[i]);
            }
            if (word == "nan" || word == "inf" || word == "infinity") {
                // Going back to the start of the word makes the number read that follows fail
                // there, so the message quotes the word itself.
                pos_ = start;
                return;
            }
            if (pos_ == start) {
                return;
            }
        }
    }

    // Moves over trailing blanks, so when it returns false the cursor is on the first character of
    // the leftover text, ready for Column and Found.
    bool AtEnd() {
        SkipBlanks();
        return pos_ == text_.size();
    }

    // 1-based column of the cursor, for messages.
    std::size_t Column() const { return pos_ + 1; }

    // What stands at the cursor, for messages: up to the next blank, or "the end of the line".
    std::string Found() const {
        std::size_t end = pos_;
        // A long run without blanks is cut at 24 bytes to keep the message short.
        while (end < text_.size() && !IsBlank(text_[end]) && end - pos_ < 24) {
            ++end;
        }
        // Callers skip blanks first, because an empty run is taken to mean that the line has
        // ended.
        if (end == pos_) {
            return "the end of the line";
        }
        std::string found = "\"";
        found.append(text_.substr(pos_, end - pos_));
        found += '"';
        return found;
    }

    // A run of digits at the cursor (a number too large for an int, say), without moving.
    std::string_view Digits() const {
        std::size_t end = pos_;
        while (end < text_.size() && IsDigit(text_[end])) {
            ++end;
        }
        return text_.substr(pos_, end - pos_);
    }

  private:
    std::string_view text_;
    // Never more than text_.size(). A failed Word, Char, Integer, Number or Letter leaves it
    // unmoved, which is what makes the column in a message point at the offending text.
    std::size_t pos_ = 0;
};

// The axis word at the start of the line, after blanks and at most two stray characters that are neither
// letters nor blanks.
bool StartsDeclaration(std::string_view line, const AxisWords& words) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    // Tries the keyword at up to three places: "#:longitudes" fails at '#' and at ':' and matches
    // at the 'l'. A letter or blank that does not begin the keyword ends the search, so "my
    // longitudes" is no declaration.
    for (int stray = 0; stray <= 2 && at < line.size(); ++stray, ++at) {
        Scanner scanner(line.substr(at));
        if (scanner.Word(words.keyword)) {
            return true;
        }
        if (IsLetter(line[at]) || IsBlank(line[at])) {
            return false;
        }
    }
    return false;
}

// The same test as Scanner::Word, but at an index of the caller's choice and with no cursor to
// move. `at` must not be past the end of `text`, or the subtraction wraps.
bool WordAt(std::string_view text, std::size_t at, std::string_view lowerWord) {
    if (text.size() - at < lowerWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerWord.size(); ++i) {
        if (Lower(text[at + i]) != lowerWord[i]) {
            return false;
        }
    }
    return at + lowerWord.size() == text.size() || !IsLetter(text[at + lowerWord.size()]);
}

std::size_t SkipBlanksFrom(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

// The bin count and step that stand whole on a damaged line after its axis word: digits that begin after a
// blank or a colon and are followed by "bins", and "(" with a number followed by "degree".
AxisHints ReadHints(std::string_view line, const AxisWords& words) {
    AxisHints hints;
    std::size_t start = std::string_view::npos;
    // Searches the whole line, not just its start as StartsDeclaration does, so a line too damaged
    // to count as a declaration can still give hints.
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (WordAt(line, at, words.keyword)) {
            start = at + words.keyword.size();
            break;
        }
    }
    if (start == std::string_view::npos) {
        return hints;
    }
    for (std::size_t at = start; at < line.size(); ++at) {
        // line[at - 1] is always within the line, because the search begins behind the keyword. In
        // "3l60 bins" the 3 is followed by a letter and the 6 comes after one, so neither run of
        // digits becomes a count.
        if (!hints.count && IsDigit(line[at]) && (IsBlank(line[at - 1]) || line[at - 1] == ':')) {
            std::size_t end = at;
            while (end < line.size() && IsDigit(line[end])) {
                ++end;
            }
            int count = 0;
            const auto [ptr, ec] = std::from_chars(line.data() + at, line.data() + end, count);
            if (ec == std::errc() && ptr == line.data() + end && end < line.size() && IsBlank(line[end]) &&
                WordAt(line, SkipBlanksFrom(line, end), "bins")) {
                hints.count = count;
            }
            // The loop's own ++at then lands on the first character after the digits, so the tail
            // of a run is not tried as a number of its own.
            at = end - 1;
        } else if (!hints.step && line[at] == '(') {
            // Reads with a separate Scanner and leaves `at` alone, so if this bracket gives no
            // step the search goes on to the next one. "(1.0 degree steps)" gives 1.0.
            Scanner scanner(line.substr(at + 1));
            scanner.SkipBlanks();
            double step = 0.0;
            int decimals = 0;
            if (scanner.Number(step, decimals)) {
                scanner.SkipBlanks();
                if (scanner.Word("degree")) {
                    hints.step = step;
                }
            }
        }
    }
    return hints;
}

// Takes the column where the cursor stands at the time of the call, so a message has to be built
// before anything more is read.
std::string Where(const AxisWords& words, const Scanner& scanner) {
    return "line " + std::to_string(words.lineNumber) + ", column " + std::to_string(scanner.Column());
}

// Reads one centre with its hemisphere letter; the letter gives the sign.
bool Centre(Scanner& scanner, const AxisWords& words, double& centre, int& decimals, std::string& problem) {
    double magnitude = 0.0;
    // The text has no sign: "179.5 W" is read as 179.5 and becomes -179.5 at the end. Whether the
    // value lies on the globe is left to OffTheGlobe.
    if (!scanner.Number(magnitude, decimals)) {
        problem = Where(words, scanner) + ": expected a " + std::string(words.name) + " in degrees, found " +
                  scanner.Found();
        return false;
    }
    scanner.SkipBlanks();
    char letter = 0;
    if (!scanner.Letter(letter)) {
        problem = Where(words, scanner) + ": expected the hemisphere letter " + words.negative + " or " +
                  words.positive + ", found " + scanner.Found();
        return false;
    }
    const char upper = static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter);
    if (upper != words.negative && upper != words.positive) {
        // No column is given here, since the cursor has already moved past the letter.
        problem = "line " + std::to_string(words.lineNumber) + ": hemisphere letter '" + letter +
                  "' where a " + std::string(words.name) + " takes " + words.negative + " or " +
                  words.positive;
        return false;
    }
    centre = upper == words.negative ? -magnitude : magnitude;
    return true;
}

// Reads the declaration of one axis; `rounding` gets how far its centres, rounded to the decimals written,
// may lie from those meant.
bool ParseAxis(std::string_view line, const AxisWords& words, AxisDeclaration& axis, double& rounding,
               std::string& problem) {
    // For example, "longitudes: 4 bins centered on 135 W to 135 E (90 degree steps)" gives count
    // 4, first -135, last 135 and step 90. The step in brackets may be left out; the other parts
    // are required.
    Scanner scanner(line);
    scanner.SkipBlanks();
    // The result is not needed, as ReadGridDeclaration has already found the word. With a stray
    // '#' before it the word is not taken, and the test for ':' refuses the line at that
    // character.
    scanner.Word(words.keyword);
    scanner.SkipBlanks();
    if (!scanner.Char(':')) {
        problem = Where(words, scanner) + ": expected ':' after the word \"" + std::string(words.keyword) +
                  "\", found " + scanner.Found();
        return false;
    }
    scanner.SkipBlanks();
    if (!scanner.Integer(axis.count)) {
        // Digits still at the cursor after a failed Integer mean a number beyond the range of int,
        // such as 99999999999, and not a missing one.
        if (const std::string_view digits = scanner.Digits(); !digits.empty()) {
            problem = Where(words, scanner) + ": " + std::string(digits) +
                      " bins is not a usable number of " + std::string(words.name) + "s";
        } else {
            problem = Where(words, scanner) + ": expected the number of bins, found " + scanner.Found();
        }
        return false;
    }
    scanner.SkipBlanks();
    if (!scanner.Word("bins")) {
        problem = Where(words, scanner) + ": expected \"bins\" after the number of bins" + ", found " +
                  scanner.Found();
        return false;
    }
    scanner.SkipWords();
    int firstDecimals = 0;
    int lastDecimals = 0;
    if (!Centre(scanner, words, axis.first, firstDecimals, problem)) {
        return false;
    }
    scanner.SkipBlanks();
    if (!scanner.Word("to")) {
        problem = Where(words, scanner) + ": expected \"to\" between the first and the last centre" +
                  ", found " + scanner.Found();
        return false;
    }
    scanner.SkipBlanks();
    if (!Centre(scanner, words, axis.last, lastDecimals, problem)) {
        return false;
    }
    scanner.SkipBlanks();
    bool stepGiven = false;
    if (scanner.Char('(')) {
        scanner.SkipBlanks();
        int stepDecimals = 0;
        if (!scanner.Number(axis.step, stepDecimals)) {
            problem = Where(words, scanner) + ": expected the step in degrees after '('" + ", found " +
                      scanner.Found();
            return false;
        }
        scanner.SkipWords();  // "degree steps"
        if (!scanner.Char(')')) {
            problem = Where(words, scanner) + ": expected ')' after the step" + ", found " + scanner.Found();
            return false;
        }
        stepGiven = true;
    }
    if (!scanner.AtEnd()) {
        problem = Where(words, scanner) + ": unexpected text after the declaration: " + scanner.Found();
        return false;
    }

    const std::string lineName = "line " + std::to_string(words.lineNumber);
    // The count is checked before it is used: the code below divides by count - 1 and treats a
    // single bin apart.
    if (axis.count < 1 || axis.count > kMaxDeclaredBins) {
        problem = lineName + ": " + std::to_string(axis.count) + " bins is not a usable number of " +
                  std::string(words.name) + "s";
        return false;
    }
    // The centres are rounded to the decimals written; the span they give may be off by that much.
    const double tolerance =
        0.5 * std::pow(10.0, -firstDecimals) + 0.5 * std::pow(10.0, -lastDecimals) + 1e-9;
    // For a single centre the coarser of the two ends counts: with one decimal and two decimals
    // written it is 0.05.
    rounding = 0.5 * std::pow(10.0, -std::min(firstDecimals, lastDecimals)) + 1e-9;
    const double span = std::fabs(axis.last - axis.first);
    // Number reads no sign, so a step that fails here was written as zero.
    if (stepGiven && !(axis.step > 0.0)) {
        problem = lineName + ": the step must be more than 0 degrees";
        return false;
    }
    if (axis.count == 1) {
        // A single bin still names two centres, which must agree within their rounding.
        if (span > tolerance) {
            problem = lineName + ": one bin cannot be centred on both " +
                      DegreesText(axis.first, DegreeForm::Shortest) + " and " +
                      DegreesText(axis.last, DegreeForm::Shortest);
            return false;
        }
        if (!stepGiven) {
            axis.step = 1.0;  // never used: a single bin has no neighbour
        }
        return true;
    }
    if (!stepGiven) {
        if (span == 0.0) {
            problem = lineName + ": " + std::to_string(axis.count) + " bins cannot share one centre";
            return false;
        }
        // Bins have one step fewer than their number: 4 bins from 135 W to 135 E give 270 / 3 =
        // 90. The step is positive even when the centres run downwards, because the span is
        // absolute.
        axis.step = span / (axis.count - 1);
        return true;
    }
    // Count, step and centres say the same thing twice, so they must agree: 360 bins of 1 degree
    // from 179.5 W to 179.5 E span 359 both ways, while 361 bins would span 360 and be refused, 1
    // degree being more than the 0.1 allowed.
    const double declaredSpan = axis.step * (axis.count - 1);
    if (std::fabs(declaredSpan - span) > tolerance) {
        problem = lineName + ": " + std::to_string(axis.count) + " bins of " +
                  DegreesText(axis.step, DegreeForm::Shortest) + " degrees span " +
                  DegreesText(declaredSpan, DegreeForm::Shortest) + " degrees, but the centres " +
                  DegreesText(axis.first, DegreeForm::Shortest) + " and " +
                  DegreesText(axis.last, DegreeForm::Shortest) + " are " +
                  DegreesText(span, DegreeForm::Shortest) + " degrees apart";
        return false;
    }
    return true;
}

// A centre of a declared axis that lies off the globe: latitudes beyond the poles, longitudes more than a
// turn from 0; latitude cells that reach past a pole (by more than the centres' `rounding`); or longitude
// cells that cover the globe more than once. Empty when the axis can be.
std::string OffTheGlobe(const AxisDeclaration& axis, const AxisWords& words, double rounding) {
    const double limit = words.lineNumber == 3 ? 90.0 : 360.0;
    const std::string lineName = "line " + std::to_string(words.lineNumber);
    for (const double centre : {axis.first, axis.last}) {
        // The 1e-9 lets a centre exactly on the limit pass in spite of binary rounding.
        if (centre < -limit - 1e-9 || centre > limit + 1e-9) {
            return lineName + ": the centre " + DegreesText(std::fabs(centre), DegreeForm::Shortest) + " " +
                   (centre < 0 ? words.negative : words.positive) + " lies off the globe, where " +
                   std::string(words.name) + "s run from " + DegreesText(limit, DegreeForm::Shortest) + " " +
                   words.negative + " to " + DegreesText(limit, DegreeForm::Shortest) + " " + words.positive;
        }
    }
    if (words.lineNumber == 3) {
        // The outer cells reach half a step past their centres: with Lowest() at -89.5 and 180
        // bins of 1 degree the edges are -90 and 90.
        const double south = axis.Lowest() - axis.step / 2;
        const double north = axis.Lowest() + (axis.count - 1) * axis.step + axis.step / 2;
        // Centres meant as 89.375 but written 89.4, with a step of 1.25, put the edge at 90.025;
        // the rounding of 0.05 keeps such a grid from being refused.
        if (south < -90.0 - rounding || north > 90.0 + rounding) {
            // When both edges are past a pole, the northern one is reported.
            const double edge = north > 90.0 + rounding ? north : south;
            return lineName + ": " + std::to_string(axis.count) + (axis.count == 1 ? " bin" : " bins") +
                   " of " + DegreesText(axis.step, DegreeForm::Shortest) + " degrees centred from " +
                   DegreesText(std::fabs(axis.first), DegreeForm::Shortest) + " " +
                   (axis.first < 0 ? words.negative : words.positive) + " to " +
                   DegreesText(std::fabs(axis.last), DegreeForm::Shortest) + " " +
                   (axis.last < 0 ? words.negative : words.positive) +
                   (axis.count == 1 ? " reaches " : " reach ") +
                   DegreesText(std::fabs(edge), DegreeForm::Shortest) + " " +
                   (edge < 0 ? words.negative : words.positive) + ", past the pole";
        }
    }
    // Half a step of slack allows for a step that was written rounded: 360 bins of 1 degree pass,
    // and 361 exceed 360.5 and are refused.
    if (words.lineNumber == 2 && axis.count * axis.step > 360.0 + axis.step / 2) {
        return lineName + ": " + std::to_string(axis.count) + " bins of " +
               DegreesText(axis.step, DegreeForm::Shortest) + " degrees go round the globe more than once";
    }
    return {};
}

}  // namespace

DeclarationReading ReadGridDeclaration(std::string_view line2, std::string_view line3) {
    DeclarationReading reading;
    // An axis on the other's line: the declaration is in the wrong order.
    const bool latitudesFirst = StartsDeclaration(line2, kLatitudeWords);
    const bool longitudesSecond = StartsDeclaration(line3, kLongitudeWords);
    // Swapped lines have to be caught first: the tests below look for each word on its own line
    // only, so a full swap would pass there for a header with no declaration at all.
    if (latitudesFirst || longitudesSecond) {
        reading.status = DeclarationStatus::Impossible;
        reading.problem = latitudesFirst && longitudesSecond
                              ? "line 2 declares the latitudes and line 3 the longitudes: the longitudes "
                                "belong on line 2, the latitudes on line 3"
                          : latitudesFirst ? "line 2 declares the latitudes, which belong on line 3"
                                           : "line 3 declares the longitudes, which belong on line 2";
        return reading;
    }
    const bool longitudes = StartsDeclaration(line2, kLongitudeWords);
    const bool latitudes = StartsDeclaration(line3, kLatitudeWords);
    // With neither word in place the reading goes back as it was made, with no problem text, since
    // there is nothing to complain about.
    if (!longitudes && !latitudes) {
        return reading;
    }
    // Set before anything is parsed, so that each return below reports Broken unless a later step
    // changes it. The hints are gathered here for the same reason: they are there however the
    // parse ends.
    reading.status = DeclarationStatus::Broken;
    reading.longitudeHints = ReadHints(line2, kLongitudeWords);
    reading.latitudeHints = ReadHints(line3, kLatitudeWords);
    if (!longitudes) {
        reading.problem = "line 3 declares the latitudes, but line 2 does not declare the longitudes";
        return reading;
    }
    if (!latitudes) {
        reading.problem = "line 2 declares the longitudes, but line 3 does not declare the latitudes";
        return reading;
    }
    double longitudeRounding = 0.0;
    double latitudeRounding = 0.0;
    if (!ParseAxis(line2, kLongitudeWords, reading.grid.longitudes, longitudeRounding, reading.problem) ||
        !ParseAxis(line3, kLatitudeWords, reading.grid.latitudes, latitudeRounding, reading.problem)) {
        return reading;
    }
    for (const auto& [axis, words, rounding] :
         {std::tuple{&reading.grid.longitudes, &kLongitudeWords, longitudeRounding},
          std::tuple{&reading.grid.latitudes, &kLatitudeWords, latitudeRounding}}) {
        if (std::string off = OffTheGlobe(*axis, *words, rounding); !off.empty()) {
            reading.status = DeclarationStatus::Impossible;
            reading.problem = std::move(off);
            return reading;
        }
    }
    // Widened before multiplying, as the product of two ints can overflow: 100000 by 100000 bins
    // make 10000000000 cells.
    const long long cells = static_cast<long long>(reading.grid.longitudes.count) *
                            static_cast<long long>(reading.grid.latitudes.count);
    if (cells > kMaxDeclaredCells) {
        // The status stays Broken here, although both axes were read in full.
        reading.problem =
            "lines 2 and 3 declare " + std::to_string(cells) + " cells, more than a table can number";
        return reading;
    }
    reading.status = DeclarationStatus::Declared;
    return reading;
}

}  // namespace varnolt
