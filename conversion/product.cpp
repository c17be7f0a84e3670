/*
 * Works out what a grid file holds and when it dates from, and turns its codes into quantities.
 * Product and date are each sought in the first line and then in the file name, with the first
 * line winning; the words, prefixes, extensions and scales come from the rows of kProducts. The
 * variant named by the first line selects the units, whichever way the product was found. Decoding
 * goes through a table that the CodeDecoder constructor fills by running DecodeField on each
 * possible three-character field, so later look-ups only compute an index.
 */
#include "product.h"

#include <cstdio>
#include <vector>

namespace varnolt {

namespace {

// Changes only the ASCII capitals; other bytes, such as those of accented letters, pass through
// whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = Lower(c);
    }
    return lowered;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// True when `word` (lower case) stands in `lowered` as a whole word: no letter or digit touches it.
bool HasWord(std::string_view lowered, std::string_view word) {
    // A rejected hit moves the search on by one character, so a later whole word is still found:
    // "uv" in "uvb uv" fails at 0, where "b" follows, and succeeds at 4.
    for (std::size_t at = lowered.find(word); at != std::string_view::npos; at = lowered.find(word, at + 1)) {
        const bool before = at == 0 || !(IsLetter(lowered[at - 1]) || IsDigit(lowered[at - 1]));
        const std::size_t end = at + word.size();
        const bool after = end == lowered.size() || !(IsLetter(lowered[end]) || IsDigit(lowered[end]));
        if (before && after) {
            return true;
        }
    }
    return false;
}

std::string_view BaseName(std::string_view path) {
    // Both separators count on every platform. A path that ends in one gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True when the first line (lower case) holds one of `words`.
bool NamesAny(std::string_view line, const std::array<NamingWord, 2>& words) {
    for (const NamingWord& word : words) {
        // An empty text marks an unused slot. Without this test it would be found in every line,
        // and every product would match.
        if (word.text.empty()) {
            continue;
        }
        const std::string lowered = Lowered(word.text);
        if (word.wholeWord ? HasWord(line, lowered) : line.find(lowered) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::optional<Product> ProductFromFirstLine(std::string_view firstLine) {
    const std::string line = Lowered(firstLine);
    std::optional<Product> found;
    int foundRank = 0;
    for (const ProductDescription& description : kProducts) {
        // The lowest rank wins, not the first row that matches. The comparison is strict, so among
        // equal ranks the earlier row of kProducts stays.
        if ((!found || description.firstLineRank < foundRank) && NamesAny(line, description.firstLineWords)) {
            found = description.product;
            foundRank = description.firstLineRank;
        }
    }
    return found;
}

std::optional<Product> ProductFromFileName(std::string_view fileName) {
    const std::string name = Lowered(BaseName(fileName));
    for (const ProductDescription& description : kProducts) {
        // rfind from position 0 can match only at the start, which makes this a test for the
        // prefix. All prefixes are tried before any extension, so a prefix in a late row beats an
        // extension in an early one.
        if (!description.namePrefix.empty() && name.rfind(Lowered(description.namePrefix), 0) == 0) {
            return description.product;
        }
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    for (const ProductDescription& description : kProducts) {
        for (const std::string_view known : description.extensions) {
            // The name is in lower case by now but the table's extension is compared as it stands,
            // so extensions must be listed in lower case and without the dot.
            if (!known.empty() && extension == known) {
                return description.product;
            }
        }
    }
    return std::nullopt;
}

ProductInfo Describe(Product product, ProductSource source, std::string_view firstLine) {
    ProductInfo info;
    info.product = product;
    info.source = source;
    // Has to come after the product, whose row supplies the words, and before the units, because
    // GetQuantity() chooses between quantity and variant by this flag.
    info.irradiance = NamesAny(Lowered(firstLine), info.Description().variantWords);
    info.units = info.GetQuantity().units;
    info.udunits = info.GetQuantity().udunits;
    info.fillCode = info.Description().fillCode;
    return info;
}

// ---- dates

constexpr std::string_view kMonths[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};

// A month by its English name or its first three letters, any letter case; 0 when it is none.
int MonthOf(std::string_view word) {
    const std::string lowered = Lowered(word);
    for (int i = 0; i < 12; ++i) {
        const std::string_view name = kMonths[i];
        // Of the four-letter short forms only "sept" is taken, at index 8, which gives 9; "augu"
        // gives 0.
        if (lowered == name || (lowered.size() == 3 && name.substr(0, 3) == lowered) ||
            (lowered == "sept" && i == 8)) {
            return i + 1;
        }
    }
    return 0;
}

// A century year is a leap year only when 400 divides it: 2000 is one, 1900 and 2100 are not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table directly.
int MonthLength(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Day 0 passes, as it stands for a whole month; callers that need a real day must refuse 0
// themselves. The month is tested before MonthLength uses it as an index, so the order of the
// conditions matters.
std::optional<GridDate> Checked(int year, int month, int day) {
    if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 0 || day > MonthLength(year, month)) {
        return std::nullopt;
    }
    return GridDate{year, month, day};
}

// The words of a line: runs of letters or of digits, each with its position; other characters separate.
struct Token {
    // A view into the line given to Tokens, so that line must outlive the token.
    std::string_view text;
    bool number = false;
};

std::vector<Token> Tokens(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsDigit(c) || IsLetter(c)) {
            // The first character fixes the kind of the run, and a change of kind ends it: "Aug15"
            // gives "Aug" and "15" just as "Aug 15" does.
            const bool number = IsDigit(c);
            const std::size_t start = i;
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
    // Reading at most six digits keeps the value well inside an int. A longer run gives -1, which
    // Checked refuses both as a year and as a day.
    for (const char c : digits.substr(0, 6)) {
        value = value * 10 + (c - '0');
    }
    return digits.size() > 6 ? -1 : value;
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // Running past the end gives -1 just as a non-digit does, so callers may ask for digits
        // before they check the length.
        if (i >= text.size() || !IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The pivot is 70: 93 gives 1993, 70 gives 1970 and 69 gives 2069.
int CenturyYear(int twoDigits) {
    // The instruments flew from 1978 on: 78 to 99 are of the 1900s, the rest of the 2000s.
    return twoDigits >= 70 ? 1900 + twoDigits : 2000 + twoDigits;
}

// ---- codes

// Appends the decimal digits of `value` (not negative) to `out`.
void AppendDigits(std::string& out, long long value) {
    // Room for the 19 digits of the largest long long and the terminator.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", value);
    out.append(digits, static_cast<std::size_t>(n));
}

// mantissa x 10^scale (scale -1 or more) in plain decimal notation with the fewest digits.
std::string ExactText(long long mantissa, int scale) {
    std::string text;
    if (mantissa == 0) {
        return "0";
    }
    if (mantissa < 0) {
        text += '-';
        mantissa = -mantissa;
    }
    // With mantissa 25, scale 1 gives "250" and scale -1 gives "2.5"; 20 with scale -1 gives "2",
    // as a zero tenth is left out.
    if (scale >= 0) {
        AppendDigits(text, mantissa);
        text.append(static_cast<std::size_t>(scale), '0');
        return text;
    }
    AppendDigits(text, mantissa / 10);
    if (mantissa % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + mantissa % 10);
    }
    return text;
}

}  // namespace

std::string_view ProductInfo::SourceText(const FrontEndTerms& terms) const {
    switch (source) {
        case ProductSource::FirstLine:
            return "first line";
        case ProductSource::FileName:
            return "file name";
        case ProductSource::Override:
            return terms.productChoice;
        case ProductSource::Default:
            break;
    }
    return "neither the first line nor the file name";
}

ProductInfo RecogniseProduct(std::string_view firstLine, std::string_view fileName) {
    if (const auto product = ProductFromFirstLine(firstLine)) {
        return Describe(*product, ProductSource::FirstLine, firstLine);
    }
    if (const auto product = ProductFromFileName(fileName)) {
        // The first line still goes along: it named no product, but it may name the variant.
        return Describe(*product, ProductSource::FileName, firstLine);
    }
    return Describe(Product::Unknown, ProductSource::Default, firstLine);
}

std::optional<ProductInfo> ProductByKey(std::string_view key, std::string_view firstLine) {
    for (const ProductDescription& description : kProducts) {
        if (EqualsIgnoringCase(key, description.key)) {
            return Describe(description.product, ProductSource::Override, firstLine);
        }
    }
    return std::nullopt;
}

std::string_view ProductKeys() {
    // Built on the first call and kept until the program ends, so the returned view stays valid.
    static const std::string keys = [] {
        std::string text;
        for (const ProductDescription& description : kProducts) {
            text += (text.empty() ? "" : ", ") + std::string(description.key);
        }
        return text;
    }();
    return keys;
}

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
    // Years are counted from March, so that the leap day falls at the end. January and February
    // belong to the year before.
    const int y = month <= 2 ? year - 1 : year;
    // Integer division rounds towards zero; the shift by 399 makes it round down for negative
    // years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // March is month 0 here and February month 11; (153 * m + 2) / 5 gives the days before month
    // m, for instance 31 for April and 306 for January.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. For that date era
    // is 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Needs a month from 1 to 12, which a default GridDate, with month 0, does not have.
int GridDate::DaysInMonth() const {
    return MonthLength(year, month);
}

// A match that fails the month or range check does not end the search; later words of the line are
// still tried.
std::optional<GridDate> DateFromFirstLine(std::string_view firstLine) {
    const std::vector<Token> tokens = Tokens(firstLine);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = Lowered(tokens[i].text);
        // "Day: 227 Aug 15, 1993": the day of the year, the month, the day, the year.
        if (word == "day" && i + 4 < tokens.size() && tokens[i + 1].number && !tokens[i + 2].number &&
            tokens[i + 3].number && tokens[i + 4].number) {
            // The day of the year at i + 1 only has to be a number. Its value is not compared with
            // the month and day.
            const int month = MonthOf(tokens[i + 2].text);
            if (month != 0) {
                // Checked lets day 0 through as a monthly date, so it is refused here, where the
                // line promises a day.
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

std::optional<GridDate> DateFromFileName(std::string_view fileName) {
    const std::string name = Lowered(BaseName(fileName));
    const std::string_view text = name;
    // gaYYMMDD.* (a day) and gmYYMM.* (a month).
    if (text.size() >= 9 && text.substr(0, 2) == "ga" && text[8] == '.') {
        // For "ga930815.txt" the three reads give 93, 8 and 15, so the date is 1993-08-15.
        const int yy = Digits(text, 2, 2);
        const int mm = Digits(text, 4, 2);
        const int dd = Digits(text, 6, 2);
        // Without dd > 0, "ga930800.txt" would pass Checked and be taken for the whole of August
        // 1993. A name that fails here goes on to the patterns below.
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
            // Only what follows the last underscore counts, and it must be exactly 8 or 6
            // characters long. Digits copes with shorter text, so the length is tested after the
            // reads.
            const std::string_view digits = stem.substr(underscore + 1);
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
    // The name is read even when the first line has a date, so that a conflict can be reported.
    const auto fromName = DateFromFileName(fileName);
    if (fromLine) {
        reading.date = fromLine;
        reading.source = DateSource::FirstLine;
        // The comparison includes the day, so 1993-08 from the name disagrees with 1993-08-15 from
        // the line.
        if (fromName && !(*fromName == *fromLine)) {
            reading.nameDisagrees = fromName;
        }
    } else if (fromName) {
        reading.date = fromName;
        reading.source = DateSource::FileName;
    }
    return reading;
}

DecodedCode DecodeField(Product product, std::string_view field) {
    DecodedCode decoded;
    std::size_t begin = 0;
    std::size_t end = field.size();
    while (begin < end && field[begin] == ' ') {
        ++begin;
    }
    while (end > begin && field[end - 1] == ' ') {
        --end;
    }
    std::string_view text = field.substr(begin, end - begin);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    // Nine digits at most, so the code fits an int. Each early return hands back the default
    // result, with `number` false.
    if (text.empty() || text.size() > 9) {
        return decoded;
    }
    long long magnitude = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return decoded;
        }
        magnitude = magnitude * 10 + (c - '0');
    }
    const ProductDescription& description = DescriptionOf(product);
    long long mantissa = negative ? -magnitude : magnitude;
    int scale = description.scale;
    switch (description.rule) {
        case DecodingRule::PowerOfTenCode:
            // The first of three digits is a power of ten, the last two a mantissa in tenths.
            if (negative || magnitude > 999) {
                return decoded;
            }
            // The fill code is not split into power and mantissa. Otherwise 225 gives mantissa 25
            // and scale 1, so 250, and 025 gives scale -1, so 2.5.
            if (magnitude != description.fillCode) {
                mantissa = magnitude % 100;
                scale = static_cast<int>(magnitude / 100) - 1;
            }
            break;
        case DecodingRule::Linear:
            break;
    }
    decoded.number = true;
    decoded.code = static_cast<int>(negative ? -magnitude : magnitude);
    decoded.fill = decoded.code == description.fillCode;
    // A fill keeps value 0.0 and an empty text, so callers must look at `fill` before they use the
    // value.
    if (decoded.fill) {
        return decoded;
    }
    double value = static_cast<double>(mantissa);
    for (int i = 0; i < scale; ++i) {
        value *= 10.0;
    }
    // Dividing by 10 gives the double nearest to the decimal value; multiplying by 0.1, which is
    // not exact in binary, might not.
    decoded.value = scale < 0 ? value / 10.0 : value;
    const std::string exact = ExactText(mantissa, scale);
    decoded.textLength = static_cast<std::uint8_t>(exact.size());
    for (std::size_t i = 0; i < exact.size() && i < decoded.text.size(); ++i) {
        decoded.text[i] = exact[i];
    }
    return decoded;
}

const std::array<std::uint8_t, 256> CodeDecoder::kSymbol = [] {
    // Bytes not set below stay 0, the symbol for anything that cannot be part of a code.
    std::array<std::uint8_t, 256> symbols{};
    symbols[static_cast<unsigned char>(' ')] = 1;
    symbols[static_cast<unsigned char>('-')] = 2;
    for (int digit = 0; digit < 10; ++digit) {
        symbols[static_cast<unsigned char>('0' + digit)] = static_cast<std::uint8_t>(3 + digit);
    }
    return symbols;
}();

CodeDecoder::CodeDecoder(Product product) : product_(product), fillCode_(DescriptionOf(product).fillCode) {
    // Must keep the order of kSymbol, since position here is the symbol number there. '\x01'
    // stands in for all bytes of symbol 0, which DecodeField refuses alike.
    static constexpr char kSymbolChar[kSymbols] = {'\x01', ' ', '-', '0', '1', '2', '3',
                                                   '4',    '5', '6', '7', '8', '9'};
    for (std::size_t a = 0; a < kSymbols; ++a) {
        for (std::size_t b = 0; b < kSymbols; ++b) {
            for (std::size_t c = 0; c < kSymbols; ++c) {
                const char field[3] = {kSymbolChar[a], kSymbolChar[b], kSymbolChar[c]};
                // The index is the field read as a number in base 13: " 25" has symbols 1, 5 and
                // 8, so (1 * 13 + 5) * 13 + 8 = 242. Decode and IndexOf must use the same formula.
                table_[(a * kSymbols + b) * kSymbols + c] = DecodeField(product, std::string_view(field, 3));
            }
        }
    }
}

std::uint16_t CodeDecoder::IndexOf(std::string_view field) const {
    // A longer field counts as no code here, even one such as "1234" that DecodeField could read
    // for a linear product.
    if (field.size() > 3) {
        return kNoCodeIndex;
    }
    char padded[3] = {' ', ' ', ' '};
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Aligns the field to the right, so "25" shares the entry of " 25". An empty field becomes
        // three blanks, which decode to no number.
        padded[3 - field.size() + i] = field[i];
    }
    std::size_t index = 0;
    for (const char c : padded) {
        index = index * kSymbols + kSymbol[static_cast<unsigned char>(c)];
    }
    return static_cast<std::uint16_t>(index);
}

const DecodedCode& CodeDecoder::DecodeOther(std::string_view field) const {
    return table_[IndexOf(field)];
}

}  // namespace varnolt
