/*
 * Turns argc and argv into a ParsedCommandLine: run, show the help or the version, or a usage
 * error with its text. One table drives the work: ParsedSwitches registers the entries' switches
 * with CLI11, and after the parse ParseCommandLine calls the entries' readers in table order, each
 * turning typed text into fields of CliOptions. A reader returns an empty string when content and
 * otherwise the error text, which ends the reading. Some readers look at fields that earlier ones
 * set, so the order of the entries matters. CombinationProblem then refuses options that clash
 * with one another.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

#include "file_conversion.h"
#include "product/grid_date.h"
#include "product/product.h"

namespace varnolt::cli {

namespace {

// ---- the readers of the entries

std::string ReadOutput(const GivenOptions& given, CliOptions& options) {
    // An absent switch leaves options.output without a value, which later checks take as "no
    // output named". The other readers of a single value follow the same pattern and keep the
    // default.
    if (!given.Has("--output")) {
        return {};
    }
    // Has has already told a switch that was not given from one given with an empty text, so an
    // empty value here was typed as such, for example by an unset shell variable in quotes.
    if (given.Value("--output").empty()) {
        return "--output: the file name is empty";
    }
    // Kept as typed: "-" is not treated specially at this point, it is stored like a file name.
    options.output = given.Value("--output");
    return {};
}

// Depends on ReadOutput having run before it, which the table ensures by listing --output ahead of
// --output-dir.
std::string ReadOutputDirectory(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--output-dir")) {
        return {};
    }
    if (given.Value("--output-dir").empty()) {
        return "--output-dir: the directory name is empty";
    }
    // The one place where this pair is refused: CombinationProblem does not test it again. If the
    // two entries changed places in the table, options.output would still be unset here and both
    // would be accepted.
    if (options.output) {
        return "--output and --output-dir exclude each other";
    }
    options.outputDirectory = given.Value("--output-dir");
    return {};
}

// A number of degrees as typed: optional sign, digits, decimals, exponent; finite.
bool ParseDegrees(const std::string& text, double& value) {
    // A view, so that a sign can be cut off the front without copying; it points into `text`,
    // which outlives it.
    std::string_view digits = text;
    // std::from_chars accepts a leading minus but no leading plus, so "+12.5" is parsed as "12.5".
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value, std::chars_format::general);
    // Each test closes a gap of from_chars: it stops quietly at the first character it cannot use,
    // so "10x" gives 10 with ptr short of the end; it reports "1e999" as out of range through ec;
    // and it reads "inf" and "nan" as numbers, which isfinite turns away. An empty text, or a lone
    // "+", fails too.
    return !digits.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The box's sides as typed, checked by the rule every front end shares.
std::string ReadBox(const GivenOptions& given, CliOptions& options) {
    // The order west, east, south, north is the order in which SetTableBox receives the sides, so
    // it must stay in step with that function.
    static constexpr std::array<const char*, 4> kSides = {"--west", "--east", "--south", "--north"};
    std::array<BoxSide, 4> sides;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        // The name is filled in even for a side that was not given, so all four elements carry
        // one. A side not given gets no text and no value from this loop.
        sides[i].name = kSides[i];
        if (!given.Has(kSides[i])) {
            continue;
        }
        sides[i].text = given.Value(kSides[i]);
        double value = 0.0;
        if (!ParseDegrees(sides[i].text, value)) {
            // The first bad side ends the reading; the box in the settings has not been touched by
            // then.
            return std::string(kSides[i]) + ": '" + sides[i].text + "' is not a number of degrees";
        }
        sides[i].value = value;
    }
    // Called even when none of the four switches was given, in which case the sides carry names
    // alone. Its text goes back unchanged as the usage error, so it has to be empty when the box
    // is accepted.
    return SetTableBox(options.settings, sides);
}

// Why `text` cannot stand between the whole degrees and the decimals, or empty.
std::string SeparatorProblem(const std::string& text) {
    // The cast keeps a byte above 127 from being sign-extended: 0xE9 prints as "0xE9", where a
    // signed char would widen to 0xFFFFFFE9. The result needs four characters and the closing
    // zero, within the eight of the buffer.
    const auto code = [](char c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
        return std::string(hex);
    };
    // One character of UTF-8 (two to four bytes) is named as typed, a lone byte above 127 by its code.
    const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    // The lead byte tells the length. The two bytes C2 B7 give length 2, match the size, and B7 &
    // C0 is 80, so the character is shown whole. A lone E9 gives length 3 against a size of 1 and
    // falls through to the tests below. An empty text counts as length 1 and is refused by the
    // size test.
    const std::size_t utf8Length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (utf8Length > 1 && text.size() == utf8Length &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return (c & 0xC0) == 0x80; })) {
        return "'" + text + "' is no ASCII character";
    }
    // Catches the empty text as well as longer ones such as ".." or bytes that form no single
    // UTF-8 character. From here on text[0] exists and is the whole value.
    if (text.size() != 1) {
        return "'" + text + "' is not one character";
    }
    // Must stay ahead of the control character test: where char is signed, a byte above 127 is
    // negative and would pass as less than 0x20.
    if (first >= 0x80) {
        return "the byte " + code(text[0]) + " is no ASCII character";
    }
    const char c = text[0];
    if (c < 0x20 || c == 0x7F) {
        // Only these six have a name; the others are shown by code alone, so an escape character
        // reads "the control character 0x1B would break ...".
        const char* name = c == '\t'   ? " (a tab)"
                           : c == '\n' ? " (a line feed)"
                           : c == '\r' ? " (a carriage return)"
                           : c == '\v' ? " (a vertical tab)"
                           : c == '\f' ? " (a form feed)"
                           : c == 0x7F ? " (DEL)"
                                       : "";
        return "the control character " + code(c) + name + " would break the table's columns or lines";
    }
    // The accepting test. Whatever gets past it is refused, and the groups below only choose the
    // reason given, so a separator is added or removed in kDecimalSeparators and not here.
    if (kDecimalSeparators.find(c) != std::string_view::npos) {
        return {};
    }
    const std::string quoted = "'" + text + "'";
    // Only printable ASCII reaches this line, from the blank (0x20) to "~" (0x7E), as everything
    // else has returned above.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '_') {
        // Digits and signs, an exponent ("e"), "inf" and "nan", hexadecimal digits, Python's "1_000".
        return quoted + " would be read as part of the number";
    }
    if (c == ' ') {
        return quoted + " (a blank) would split the number in two";
    }
    if (c == '"' || c == '\'' || c == '`') {
        return quoted + " would be read as a quote";
    }
    if (c == '#' || c == '%') {
        return quoted + " would be read as the start of a comment";
    }
    if (c == '\\') {
        return quoted + " would be read as an escape";
    }
    if (c == '*') {
        return quoted + " would be read as an overflow (\"***\") or a repeat count";
    }
    // The reason for printable characters that fit none of the groups above. It must remain a
    // non-empty text, because an empty one would mean that the character is accepted.
    return quoted + " is none of the separators taken";
}

// SeparatorProblem supplies the reason and DecimalSeparatorsText the choices. For "5" the error
// reads "--decimal-separator: '5' would be read as part of the number; give one of ..." followed
// by the list.
std::string ReadDecimalSeparator(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--decimal-separator")) {
        return {};
    }
    const std::string& separator = given.Value("--decimal-separator");
    if (const std::string problem = SeparatorProblem(separator); !problem.empty()) {
        return "--decimal-separator: " + problem + "; give one of " + DecimalSeparatorsText();
    }
    // Taking the first byte loses nothing: SeparatorProblem lets through only texts of exactly one
    // byte.
    options.settings.decimalSeparator = separator[0];
    return {};
}

// The names are matched by GridModeNamed, while the error text spells the three out by hand; a new
// mode has to be added in both places.
std::string ReadGrid(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--grid")) {
        return {};
    }
    const std::string& grid = given.Value("--grid");
    const std::optional<GridMode> mode = GridModeNamed(grid);
    if (!mode) {
        return "--grid: '" + grid + "' is none of auto, toms and header";
    }
    options.settings.grid = *mode;
    return {};
}

// The lookup serves here only to check the name. What is stored is the text as typed, not the
// product found, so later code has to look it up again in the same way.
std::string ReadProduct(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--product")) {
        return {};
    }
    const std::string& product = given.Value("--product");
    if (!ProductByKey(product)) {
        return "--product: '" + product + "' is none of " + std::string(ProductKeys());
    }
    options.settings.product = product;
    return {};
}

// The parsed date goes straight into the settings and is tested there. After a failure the
// settings hold no date, which does no harm because a usage error is returned without these
// options.
std::string ReadDate(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--date")) {
        return {};
    }
    const std::string& date = given.Value("--date");
    options.settings.date = ParseGivenDate(date);
    if (!options.settings.date) {
        return "--date: '" + date + "' is not " + GivenDateForms();
    }
    return {};
}

// Refuses what can be told from the text alone: an empty name, and the name that stands for
// standard output. The file system is not consulted here, nor is an existing file.
std::string ReadCube(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--cube")) {
        return {};
    }
    const std::string& cube = given.Value("--cube");
    if (cube.empty()) {
        return "--cube: the file name is empty";
    }
    // Unlike --output, which passes this name on, a cube needs a named file, so the request is
    // stopped while the command line is still being read.
    if (cube == kStandardOutput) {
        return "--cube: a NetCDF file cannot go to standard output; name a file";
    }
    options.cube = cube;
    return {};
}

// Needs no test with Has: without --site the list is empty and the loop does nothing, which leaves
// options.sites empty. CombinationProblem takes that emptiness to mean that no series is wanted.
std::string ReadSites(const GivenOptions& given, CliOptions& options) {
    const std::vector<std::string>& sites = given.Values("--site");
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::string problem;
        // The default name counts positions among all the sites, not among the unnamed ones. With
        // "--site 10,20,A --site 30,40" the second is offered "site2", though it is the first
        // without a name of its own.
        const auto site = ParseSite(sites[i], "site" + std::to_string(i + 1), problem);
        if (!site) {
            return "--site: " + problem;
        }
        // Sites are appended in the order typed, which keeps them in step with the numbers of
        // their default names.
        options.sites.push_back(*site);
    }
    return {};
}

// The comparison is exact, so "Nearest" is refused. Whether the mode makes sense without a site is
// left to CombinationProblem, because this reader judges its own value only.
std::string ReadSiteInterpolation(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--site-interp")) {
        return {};
    }
    const std::string& mode = given.Value("--site-interp");
    if (mode == "nearest") {
        options.siteInterpolation = SiteInterpolation::Nearest;
    } else if (mode == "bilinear") {
        options.siteInterpolation = SiteInterpolation::Bilinear;
    } else {
        return "--site-interp: '" + mode + "' is neither nearest nor bilinear";
    }
    return {};
}

// Without the switch options.jobs keeps the value it was initialised with, as nothing is written
// to it.
std::string ReadJobs(const GivenOptions& given, CliOptions& options) {
    if (!given.Has("--jobs")) {
        return {};
    }
    const std::string& jobs = given.Value("--jobs");
    const char* end = jobs.data() + jobs.size();
    // Writes into options.jobs directly: "4x" stores 4 before it is refused. That is harmless only
    // because the caller drops the options on an error.
    const auto result = std::from_chars(jobs.data(), end, options.jobs);
    // from_chars reports an empty text, a leading plus and a number too large for the type through
    // ec, and leftover characters through ptr. The last test refuses "0", as at least one file
    // must be converted at a time.
    if (jobs.empty() || result.ec != std::errc() || result.ptr != end || options.jobs < 1) {
        return "--jobs: '" + jobs + "' is not a number of files of at least 1";
    }
    return {};
}

// The switches without a value: each sets one flag of the options.
std::string ReadForce(const GivenOptions& given, CliOptions& options) {
    options.force = given.Has("--force");
    return {};
}

std::string ReadIgnore999(const GivenOptions& given, CliOptions& options) {
    options.settings.ignore999 = given.Has("--ignore-999");
    return {};
}

std::string ReadLongitudesFrom0To360(const GivenOptions& given, CliOptions& options) {
    options.settings.longitudesFrom0To360 = given.Has("--lon-0-360");
    return {};
}

std::string ReadDecode(const GivenOptions& given, CliOptions& options) {
    options.settings.decode = given.Has("--decode");
    return {};
}

std::string ReadInfo(const GivenOptions& given, CliOptions& options) {
    options.info = given.Has("--info");
    return {};
}

std::string ReadQuiet(const GivenOptions& given, CliOptions& options) {
    options.quiet = given.Has("--quiet");
    return {};
}

// Hands over every value given, in the order typed, and an empty list when the switch is absent,
// so the drops are set in either case.
std::string ReadDropValues(const GivenOptions& given, CliOptions& options) {
    options.settings.drops = DropValues(given.Values("--drop-value"));
    return {};
}

// Checks a condition on another option, so it relies on ReadDecode having filled in
// settings.decode first; the table lists --decode directly before --drop-fill.
std::string ReadDropFill(const GivenOptions& given, CliOptions& options) {
    options.settings.dropFill = given.Has("--drop-fill");
    // Moving this entry above --decode would refuse "--decode --drop-fill" too, since decode would
    // not have been read yet. The order in which the user types the two plays no part.
    if (options.settings.dropFill && !options.settings.decode) {
        return "--drop-fill goes with --decode (without it, --drop-value CODE drops a fill code)";
    }
    return {};
}

// ---- the table

constexpr OptionEntry kOptionTable[] = {
    {.switches = "-o, --output FILE",
     .group = OptionGroup::Output,
     .read = ReadOutput,
     .help = R"(Write the table of the single INPUT to FILE; "-"
writes it to standard output.)",
     .manual = R"(Write the table of the single <i>INPUT</i> to <i>FILE</i>.
"<b>-</b>" writes it to standard output, once the whole file has been read without fault: a damaged file writes nothing there.)"},
    {.switches = "-d, --output-dir DIR",
     .group = OptionGroup::Output,
     .read = ReadOutputDirectory,
     .shapesTables = true,
     .help = R"(Write every table into DIR (created if missing) under
the name derived from its input's own name. Two
inputs that would land on one output refuse the whole
batch before anything is written.
Without -o and -d each table goes beside its INPUT,
named by INPUT with its last three characters
replaced by "txt"; an INPUT whose own name has three
characters or fewer needs -o or -d.)",
     .manual =
         R"(Write every table into <i>DIR</i>, created if missing, under the name derived from its input's own name.
When two inputs would be written to one output, or a table would replace another input, the whole batch is refused before anything is written.

Without <b>-o</b> and <b>-d</b> each table goes beside its input, named by the input path with its last three characters replaced by "txt" (<i>day001.epr</i> gives <i>day001.txt</i>).
An <i>INPUT</i> whose own name has three characters or fewer (<i>sub{/}x</i>) is refused: the name is given with <b>-o</b> or <b>-d</b>.)"},
    {.switches = "-f, --force",
     .group = OptionGroup::Output,
     .read = ReadForce,
     .help = R"(Replace existing output files, keeping their
permissions (and owner, where allowed). Without it an
existing output is refused; with several inputs that
file counts as failed. A device or a pipe
(/dev/null) is written into without it.)",
     .helpWindows = R"(Replace existing output files. Without it an
existing output is refused; with several inputs that
file counts as failed. A device (NUL) is written into
without it.)",
     .manual =
         R"(Replace existing output files, keeping their permissions (and their owner and group, where the process may set them).
Without it an existing output is refused; a device or a pipe (<i>/dev/null</i>) is written into without it.
Outputs (tables, <b>--site -o</b>, <b>--cube</b>) follow symbolic links as <b>cp</b>(1) does: the file a chain of links ends at is replaced and the links stay links; a link that leads nowhere gets its file created; a link to standard output (<i>/dev/stdout</i>) or a device is written into.
An output that is the input itself (the same text, the same file once both are made absolute and normalised, or one file through a hard or symbolic link) is always refused.)",
     .manualWindows = R"(Replace existing output files.
Without it an existing output is refused; a device (<i>NUL</i>) is written into without it.
An output that is the input itself (the same name in any letter case, the same file once both are made absolute and normalised, or one file through a hard link) is always refused.)"},
    {.switches = "--west W, --east E, --south S, --north N",
     .group = OptionGroup::Filters,
     .read = ReadBox,
     .help = R"(Keep only the cells inside this box, in degrees, edges
included. Giving any of the four switches the box on;
the others default to -180, 180, -90 and 90. W and E
may run from -180 to 360: a W east of E (--west 170
--east -170), or an E past 180 (170 to 190), takes
the cells across the date line, the rows in file
order. On a grid whose longitudes run from 0 to 360
the box takes the cells it covers on the globe:
-10 to 10 holds 350.5 to 359.5 and 0.5 to 9.5.
S must be less than N.)",
     .manual = R"(Keep only the cells whose centre lies inside this box, in degrees, edges included.
Giving any of the four switches the box on; the others default to -180, 180, -90 and 90.
<i>W</i> and <i>E</i> run from -180 to 360: a <i>W</i> east of <i>E</i> (<b>--west 170 --east -170</b>), or an <i>E</i> past 180 (<b>--west 170 --east 190</b>), takes the cells on both sides of the date line, the rows in file order.
On a grid whose longitudes run from 0 to 360 degrees the box takes the cells it covers on the globe: <b>--west -10 --east 10</b> holds 350.5 to 359.5 and 0.5 to 9.5.
<i>S</i> must be less than <i>N</i>.
A negative value may stand as its own word: <b>--west -10</b>.)"},
    {.switches = "--ignore-999",
     .group = OptionGroup::Filters,
     .read = ReadIgnore999,
     .shapesTables = true,
     .help = R"(Drop the cells whose field is "999" (the fill of
reflectivity, aerosol and UV files).)",
     .manual = R"(Drop the cells whose field is "999", the fill value of reflectivity, aerosol and UV files.
Row numbers stay without gaps.)"},
    {.switches = "--drop-value V",
     .group = OptionGroup::Filters,
     .read = ReadDropValues,
     .repeatable = true,
     .shapesTables = true,
     .help = R"(Drop the cells whose field, blanks removed, equals V;
may be repeated. E.g. --drop-value 0 for the fill of
ozone files, --drop-value "***" for overflows.)",
     .manual = R"(Drop the cells whose field, blanks removed, equals <i>V</i>; may be repeated.
<b>--drop-value 0</b> drops the fill of ozone files, <b>--drop-value "***"</b> overflows.)"},
    {.switches = "--decimal-separator C",
     .group = OptionGroup::Filters,
     .read = ReadDecimalSeparator,
     .shapesTables = true,
     .help = R"(The character between whole degrees and decimals of
Lon and Lat: one of {separators} (default ".").)",
     .manual =
         R"(The character between whole degrees and decimals of Lon and Lat, one of <b>{separators}</b> ("." by default).
Any other is refused, naming it: a letter, a digit, a sign or a blank would be read as part of a number ("e" as an exponent), a quote, "#", "%" or "\" by readers of tables as a quote, a comment or an escape, and a control character would break the lines.)"},
    {.switches = "--lon-0-360",
     .group = OptionGroup::Filters,
     .read = ReadLongitudesFrom0To360,
     .help = R"(Write longitudes from 0 to 360 degrees (tables, cubes,
site series) instead of -180 to 180; the rows of a
table stay in file order.)",
     .helpWindows = R"(Write longitudes from 0 to 360 degrees (tables, site
series) instead of -180 to 180; the rows of a table
stay in file order.)",
     .manual =
         R"(Write longitudes from 0 to 360 degrees instead of -180 to 180: in tables (the rows in file order), cubes (the axis starts at the first centre east of 0, stays monotonic and below 360) and site series (<b>cell_lon</b>).
A grid declared west of -180 degrees (359.5 W to 0.5 W) is written a turn further east, with or without this option.)",
     .manualWindows =
         R"(Write longitudes from 0 to 360 degrees instead of -180 to 180: in tables (the rows in file order) and site series (<b>cell_lon</b>).
A grid declared west of -180 degrees (359.5 W to 0.5 W) is written a turn further east, with or without this option.)"},
    {.switches = "--decode",
     .group = OptionGroup::Products,
     .read = ReadDecode,
     .shapesTables = true,
     .help = R"(Value holds the quantity the code stands for, not the
code: plain decimals, no exponent, the fewest digits
that give it exactly ("4200", "2.3", "-0.5"). A fill
cell's Value is empty, and so is a field that is no
code ("***"). Without it, Value is the field as is.)",
     .manual =
         R"(The Value column holds the quantity each code stands for (see <b>Products</b>), not the code: plain decimal notation without exponent, with the fewest digits that give it exactly ("4200", "2.3", "-0.5").
A fill cell's Value is left empty, as is that of a field that is no code ("***"); GDAL/OGR and pandas read an empty value as missing.
Without it the table is the table of codes.)"},
    {.switches = "--drop-fill",
     .group = OptionGroup::Products,
     .read = ReadDropFill,
     .shapesTables = true,
     .help = R"(With --decode: leave the product's fill cells out.)",
     .manual =
         R"(With <b>--decode</b>: leave the product's fill cells out instead; row numbers stay without gaps.)"},
    {.switches = "--date DATE",
     .group = OptionGroup::Products,
     .read = ReadDate,
     .help = R"(The date of the single INPUT, YYYY-MM-DD for a day or
YYYY-MM for a month, whatever its first line and name
say: a file without a date of its own can go into a
cube or a site series. Otherwise the first line gives
it (" Day: 227 Aug 15, 1993", " Month: January 1982",
" aug93  monthly mean"), or else the name (gaYYMMDD.*,
gmYYMM.*, *_YYYYMMDD.txt, *_YYYYMM.txt, *_mmmYY.*).)",
     .helpWindows = R"(The date of the single INPUT, YYYY-MM-DD for a day or
YYYY-MM for a month, whatever its first line and name
say: a file without a date of its own can go into a
site series. Otherwise the first line gives it
(" Day: 227 Aug 15, 1993", " Month: January 1982",
" aug93  monthly mean"), or else the name (gaYYMMDD.*,
gmYYMM.*, *_YYYYMMDD.txt, *_YYYYMM.txt, *_mmmYY.*).)",
     .manual =
         R"(The date of the single <i>INPUT</i> (refused with several), <i>YYYY-MM-DD</i> for a day or <i>YYYY-MM</i> for a month, whatever its first line and name say, so that any file can go into a cube or a site series.)",
     .manualWindows =
         R"(The date of the single <i>INPUT</i> (refused with several), <i>YYYY-MM-DD</i> for a day or <i>YYYY-MM</i> for a month, whatever its first line and name say, so that any file can go into a site series.)"},
    {.switches = "--product NAME",
     .group = OptionGroup::Products,
     .read = ReadProduct,
     .help = R"(Read every INPUT as this product: {products}. Otherwise the
first line names it (any letter case), or else the
file name:)",
     .manual = R"(Read every input as this product: {products}, in any letter case.)"},
    {.switches = "--grid MODE",
     .group = OptionGroup::Grids,
     .read = ReadGrid,
     .help = R"(auto (default): strictly by the grid that lines 2
and 3 declare when they positively declare another
grid than the 288 x 180 TOMS grid (another bin count
or step that can be read); a file that declares the
TOMS grid, none, or a damaged declaration naming no
other grid by the TOMS rules as the desktop program
reads it (--info names the damaged line);
header: always strictly by the declaration;
toms: always by the TOMS rules, as the desktop program
reads (--info warns of another grid declared).
By the TOMS rules a file must give the whole grid,
180 bands of 288 cells: a line that would end a band
early or carry it on, or that ends inside its fields,
fails the file, naming the line.
By a declaration every line is checked: a missing or
short line, other text after a line's values, or a
latitude label that differs from the band's latitude
fails the file, naming the line. Declaration lines in
the wrong order, or centres off the globe, are
refused.)",
     .manual =
         R"(<b>auto</b> (the default): a file whose lines 2 and 3 positively declare another grid than the 288 x 180 TOMS grid (another bin count or step that can be read) strictly by its declaration; a file that declares the TOMS grid, none, or a damaged declaration that names no other grid, by the rules of the TOMS grid, as the desktop program reads it (<b>--info</b> names the damaged line).
The desktop program reads files by the same rule.

<b>header</b>: always strictly by the declaration.

<b>toms</b>: always by the TOMS rules, as the desktop program reads.

By the TOMS rules a file must give the whole grid, 180 bands of 288 cells: a line that would end a band early or carry it on, a line of exactly 60 characters, or a line that ends inside its fields fails the file in every mode, with a cause that names the first such line.
By a declaration every line is checked: a missing or short line, other text after a line's values, or a latitude label that differs from the band's latitude fails the file with a cause that names the line.
In every mode a data line holds a blank and exactly its values, each of blanks, an optional - and digits, or "***", then only blanks or, on a band's closing line, that band's label; only blank lines follow the last band.
A line that would be misread (values lost before a label, a tab or a stray byte in a field, a band written twice) fails the file, naming the line and what it should hold.
A damaged declaration that names another grid fails in <b>auto</b>, any damaged one in <b>header</b>.
Declaration lines in the wrong order (latitudes on line 2), bands declared from the north, and centres off the globe (latitudes past 90, longitudes more than a turn from 0) fail in both.
With <b>toms</b>, <b>--info</b> warns of another grid that the file declares.)"},
    {.switches = "--info",
     .group = OptionGroup::Grids,
     .read = ReadInfo,
     .shapesTables = true,
     .help = R"(Describe each INPUT instead of converting it: its
header lines, the grid that would be used and why, the
lines that depart from a declared layout (the first
ten and a count), the cell count, the cells holding 0,
999 and "***", the range of the other values, and the
product (and how it was recognised), the date
(YYYY-MM-DD, or YYYY-MM for a monthly file), the
units, the fill code and the range of the quantities.)",
     .manual =
         R"(Describe each <i>INPUT</i> on standard output instead of converting it: its header lines, the grid that would be used and why, the lines that depart from a declared layout (line number and what is wrong, the first ten and a count), the cell count, how many cells hold 0, 999 and "***", the range of the other values, the product and how it was recognised, the date (YYYY-MM-DD, or YYYY-MM for a monthly file, with a warning when the file name gives another), the units, the fill code and the range of the decoded quantities.
Nothing is written.)"},
    {.switches = "--cube OUT.nc",
     .group = OptionGroup::Series,
     .read = ReadCube,
     .needsNetcdf = true,
     .help = R"(Write all INPUTs as one CF-1.8 NetCDF-4 cube
(time, lat, lon) of the decoded quantity (float32,
_FillValue -999 for fill and "***"), time in days since
1970-01-01 (a day at 00:00, a month at its middle, with
time_bnds; months with cell_methods "time: mean"),
lat/lon cell centres with bounds, the grid mapping
crs (WGS 84, EPSG:4326), and each step's file and its
first line (input_file, input_first_line). One grid
for all files; the box options cut it, and a box
across the date line gives longitudes that run on
past 180 (170 to 190). --force replaces an existing
OUT.nc. OUT.nc is a regular file: "-" (standard
output), a device or a pipe is refused.)",
     .manual =
         R"(Write all inputs as one CF-1.8 NetCDF-4 file: the variable (<b>total_ozone</b>, <b>aerosol_index</b>, <b>reflectivity</b>, <b>erythemal_exposure</b> or <b>erythemal_irradiance</b>) as float32 over (time, lat, lon), with <b>units</b> and <b>long_name</b> of the product, and <b>_FillValue</b> -999 for fill cells and fields that are no code ("***").
<b>time</b> is in "days since 1970-01-01" (calendar standard): a day at its 00:00 with <b>time_bnds</b> from that day to the next, a month at its middle (its first day plus half its length) with bounds from its first day to the next month's.
A cube of monthly means has <b>cell_methods</b> "time: mean".
<b>lat</b> and <b>lon</b> are the cell centres (latitudes from south to north) with <b>lat_bnds</b> and <b>lon_bnds</b>.
The data variable names the grid mapping <b>crs</b> (latitude_longitude on WGS 84, with its WKT as <b>crs_wkt</b> and <b>spatial_ref</b>), which GDAL and QGIS read as EPSG:4326.
The string variables <b>input_file</b> and <b>input_first_line</b> along <b>time</b> name each step's file and its first line.
Global attributes: <b>Conventions</b>, <b>title</b>, <b>source</b> (the file count and the first line of the earliest file), <b>history</b> (the time and the command).
Each time step is one chunk, compressed with deflate and shuffle.
The box options keep the cells whose centres lie in the box; a box across the date line gives a longitude axis that runs on past 180 (170 to 190).
An existing <i>OUT.nc</i> is replaced only with <b>--force</b>.
The NetCDF writer comes in a companion program, <b>varnolt-convert-cube</b> (installed in <i>libexec/varnolt/</i>), which <b>--cube</b> runs in place of the tool; a build without NetCDF refuses <b>--cube</b>.)"},
    {.switches = "--site LAT,LON[,NAME]",
     .group = OptionGroup::Series,
     .read = ReadSites,
     .repeatable = true,
     .help = R"(Write a CSV series of this place (latitude -90 to 90,
longitude -180 to 360; repeatable) to -o FILE or
standard output, one row per file and site:
site,date,lat,lon,cell_lat,cell_lon,value,code (the
nearest cell's centre, value and code; value empty for
fill; cell_lon from 0 to 360 when the site's longitude
is past 180). A site outside a file's grid is refused.)",
     .manual =
         R"(Write a CSV series of the place (latitude -90 to 90, longitude -180 to 360; repeatable; <i>NAME</i> defaults to site1, site2, ...), one row per file and site, sorted by date, to <b>-o</b> <i>FILE</i> or standard output: <b>site,date,lat,lon,cell_lat,cell_lon,value,code</b>: the site, the file's date (YYYY-MM-DD, or YYYY-MM), the site's position, the centre of the nearest cell, its decoded value (empty for fill and for a field that is no code) and its code (empty for a field that is no code).
Longitudes wrap across the date line; a site given past 180 gets its <b>cell_lon</b> from 0 to 360.
A site outside a file's grid (latitude 70 in the 64.5 S to 64.5 N grid) is refused.
The files may be of different grids.)"},
    {.switches = "--site-interp MODE",
     .group = OptionGroup::Series,
     .read = ReadSiteInterpolation,
     .help = R"(nearest (default), or bilinear: from the four cells
around the site (across the date line), empty when one
of them is fill.)",
     .manual = R"(<b>nearest</b> (the default): the nearest cell's value.

<b>bilinear</b>: the value interpolated from the centres of the four cells around the site, across the date line; empty when any of them is fill.
Beyond the outermost band's centres (towards a pole) that band alone counts.
The cell and code columns still give the nearest cell.)"},
    {.switches = "-j, --jobs N",
     .group = OptionGroup::Running,
     .read = ReadJobs,
     .help = R"(Convert N files at a time (default: the number of
processors).)",
     .manual = R"(Convert <i>N</i> files at a time; default: the number of processors.)"},
    {.switches = "-q, --quiet",
     .group = OptionGroup::Running,
     .read = ReadQuiet,
     .help = R"(Print errors only. Otherwise a one-line summary ends
the run, and while it runs a progress bar is drawn if
standard error is a terminal.)",
     .helpWindows = R"(Print errors only. Otherwise a one-line summary ends
the run, and while it runs a progress bar is drawn if
standard error is a console.)",
     .manual = R"(Print errors only.
Otherwise the run ends with a one-line summary (files converted, rows, time, failures), and while it runs a progress bar (files done, rows written, rate, time left) is drawn on standard error if that is a terminal.)",
     .manualWindows = R"(Print errors only.
Otherwise the run ends with a one-line summary (files converted, rows, time, failures), and while it runs a progress bar (files done, rows written, rate, time left) is drawn on standard error if that is a console.)"},
    {.switches = "-h, --help",
     .group = OptionGroup::Running,
     .help = R"(Show this help and exit.)",
     .manual = R"(Show a summary of the options and exit.)"},
    {.switches = "--version",
     .group = OptionGroup::Running,
     .help = R"(Show the version and exit.)",
     .manual = R"(Show the version and exit.)"},
    {.switches = "--",
     .group = OptionGroup::Running,
     .help = R"(End of the options: every later argument is an INPUT,
even one that starts with "-".)",
     .manual = R"(End of the options: every later argument is an input, even one that starts with "-".)"},
};

// One switch of an entry: its names as CLI11 takes them ("-o,--output"), its long name and its value's.
struct Switch {
    std::string names;
    // With its leading dashes, as in "--output". It is the key by which the readers ask for the
    // option, and the form in which errors name it.
    std::string longName;
    // Empty for a switch that takes no value. ParsedSwitches decides by this alone whether to
    // register a flag or an option, so leaving the value out of a table entry changes how the
    // command line is parsed.
    std::string value;
};

// Splits the switches text of an entry into its switches. "-o, --output FILE" gives one: names
// "-o,--output", long name "--output", value "FILE". "--west W, --east E, --south S, --north N"
// gives four, which share one entry and one reader. The entry "--" gives none, so nothing is
// registered for it.
std::vector<Switch> SwitchesOf(const OptionEntry& entry) {
    std::vector<Switch> switches;
    std::string shortNames;
    std::string_view rest = entry.switches;
    while (!rest.empty()) {
        // The separator is a comma with a blank after it. A comma alone belongs to the value,
        // which keeps "LAT,LON[,NAME]" in one piece; an entry must therefore not have a comma and
        // a blank inside its value's name.
        const std::size_t comma = rest.find(", ");
        std::string_view part = rest.substr(0, comma);
        // After the last part the rest becomes empty, which ends the loop; without this case npos
        // + 2 would wrap round to a small offset.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
        // Everything after the first blank is the value's name. Without a blank the position is
        // npos and the whole part is the switch.
        const std::size_t blank = part.find(' ');
        const std::string name(part.substr(0, blank));
        if (name == "--") {
            continue;  // the end of the options, which the parser knows
        }
        // A short name is held back until the long name that follows it, and a value written after
        // the short one is dropped. Each switch therefore needs a long name, placed after its
        // short names and carrying the value.
        if (name.rfind("--", 0) != 0) {
            shortNames += name + ",";
            continue;
        }
        switches.push_back({shortNames + name, name,
                            blank == std::string_view::npos ? "" : std::string(part.substr(blank + 1))});
        // Keeps a short name from being handed on to the next switch of the same entry.
        shortNames.clear();
    }
    return switches;
}

// The values the parser gathered for every switch of the table.
class ParsedSwitches final : public GivenOptions {
  public:
    // Registers each switch of the table and binds it to a place of its own, which CLI11 fills
    // during the parse. The object must exist before app.parse runs and outlast it. It must not be
    // copied either: the parser's references and the pointers in byName_ lead into this object's
    // gathered_.
    explicit ParsedSwitches(CLI::App& app) : app_(app) {
        for (const OptionEntry& entry : kOptionTable) {
            for (const Switch& option : SwitchesOf(entry)) {
                Gathered& gathered = gathered_.emplace_back();
                byName_.emplace(option.longName, &gathered);
                if (option.value.empty()) {
                    app.add_flag(option.names, gathered.flag);
                } else if (entry.repeatable) {
                    // CLI11 lets an option bound to a vector take several words after one switch.
                    // Without this call "--drop-value 0 day001.epr" would take the input as a
                    // second value to drop; with it each occurrence takes one word, and further
                    // values need the switch again.
                    app.add_option(option.names, gathered.values)->allow_extra_args(false);
                } else {
                    app.add_option(option.names, gathered.value);
                }
            }
        }
    }

    // Asks the parser how often the switch occurred instead of looking at the gathered value, so
    // an option given with an empty value counts as given. The name must be one that the table
    // registers, as CLI11 throws for an unknown one.
    bool Has(std::string_view longName) const override { return app_.count(std::string(longName)) > 0; }
    // Empty when the switch was not given, and also for a flag or a repeatable option, whose
    // values are gathered elsewhere. Callers that must tell "absent" from "empty" ask Has first.
    const std::string& Value(std::string_view longName) const override { return Find(longName).value; }
    const std::vector<std::string>& Values(std::string_view longName) const override {
        return Find(longName).values;
    }

  private:
    // Where the parser puts what it finds for one switch. Only one of the three members is bound,
    // chosen by the entry: flag for a switch without a value, values for a repeatable one, value
    // for the rest.
    struct Gathered {
        bool flag = false;
        std::string value;
        std::vector<std::string> values;
    };

    // map::at throws std::out_of_range for a name that is not in the table, so a misspelt name in
    // a reader shows at its first use and not as a missing option.
    const Gathered& Find(std::string_view longName) const { return *byName_.at(std::string(longName)); }

    // Not owned. The app has to outlive this object, because Has goes back to it after the parse.
    CLI::App& app_;
    std::deque<Gathered> gathered_;  // stays in place as it grows, for the parser's references
    // Maps a long name with its dashes to its element of gathered_. The pointers stay valid
    // because elements are only ever added at the deque's end.
    std::map<std::string, Gathered*> byName_;
};

// Starts from a new ParsedCommandLine, so options that were half filled when the problem came up
// never reach the caller together with the error.
ParsedCommandLine UsageError(std::string message) {
    ParsedCommandLine parsed;
    parsed.action = CliAction::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

// A word of a command line as a shell would take it back: quoted when it holds anything but plain
// characters.
std::string ShellWord(const std::string& word) {
    // An empty word counts as not plain: unquoted it would vanish from the line, so it is written
    // as ''. The list names what may stay bare, so a character nobody thought of gets quoted
    // instead of slipping through.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_./=:,+@%") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes the text, follows as \'
        // and opens it again: it's becomes 'it'\''s'. All other characters, blanks and line ends
        // included, stand for themselves between the quotes.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The options that each read well on their own but do not go together: a usage error, or empty.
std::string CombinationProblem(const GivenOptions& given, const CliOptions& options) {
    // Runs after all the readers, so it can look at finished options. The tests are made in order
    // and the first that applies gives the message; some later ones rely on what earlier ones have
    // already refused.
    const bool isCube = options.cube.has_value();
    const bool isSites = !options.sites.empty();
    // The mode has a default, so the options cannot show whether the user set it; only Has can.
    if (given.Has("--site-interp") && !isSites) {
        return "--site-interp goes with --site";
    }
    if (isCube && isSites) {
        return "--cube and --site exclude each other";
    }
    if (isCube || isSites) {
        const char* mode = isCube ? "--cube" : "--site";
        // Walks the table instead of naming the switches, so a new option that shapes tables is
        // refused here as soon as its entry sets shapesTables. With --cube and --decode the
        // message is "--decode shapes tables: it does not go with --cube".
        for (const OptionEntry& entry : kOptionTable) {
            if (!entry.shapesTables) {
                continue;
            }
            for (const Switch& option : SwitchesOf(entry)) {
                if (given.Has(option.longName)) {
                    return option.longName + " shapes tables: it does not go with " + mode;
                }
            }
        }
    }
    // --output does not have shapesTables set, because a site series is written to it, so the cube
    // needs this test of its own.
    if (isCube && options.output) {
        return "--cube names its output: --output does not go with it";
    }
    // Tested by the state of the settings, not by the four switches. A cube passes, as the box
    // cuts its axes.
    if (isSites && options.settings.boundsEnabled) {
        return "the box options restrict a table or a cube: they do not go with --site";
    }
    // --info together with --cube or --site does not get this far: its entry has shapesTables set,
    // so the loop above has refused it.
    if (options.info && (options.output || options.outputDirectory || options.force)) {
        return "--info writes no table: --output, --output-dir and --force do not go with it";
    }
    // The positional argument is not marked as required for CLI11, so a command without files is
    // caught here. That is also what lets --help and --version, which return earlier, work without
    // an INPUT.
    if (options.inputs.empty()) {
        return "no INPUT given";
    }
    // One date for several files would give them all the same day or month. This holds for cubes
    // and site series as well as for tables.
    if (options.settings.date && options.inputs.size() > 1) {
        return "--date sets the date of a single INPUT; " + std::to_string(options.inputs.size()) +
               " are given";
    }
    // A site series gathers all its inputs in one file and so may have several with --output. A
    // cube with --output has been refused above, which leaves tables, one for each input.
    if (options.output && options.inputs.size() > 1 && !isSites) {
        return "--output names the table of a single INPUT; --output-dir DIR takes several";
    }
    return {};
}

}  // namespace

// Joins the accepted characters with single blanks for messages: a list of "." and "," would read
// ". ,". Built from kDecimalSeparators, the text cannot differ from what SeparatorProblem accepts.
std::string DecimalSeparatorsText() {
    std::string text;
    for (const char c : kDecimalSeparators) {
        text += (text.empty() ? "" : " ") + std::string(1, c);
    }
    return text;
}

// The span refers to a constant with static storage, so callers may keep it for as long as the
// program runs. Its order is also the order in which the readers run, so entries must not be
// rearranged for the sake of the help alone.
std::span<const OptionEntry> OptionTable() {
    return kOptionTable;
}

// Works in fixed steps: register, parse, answer --help and --version, read the values, check the
// combinations, and record the command line. Errors of all these steps come back as a usage error
// in the result, not as an exception of the parser.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app("varnolt-convert");
    // Called without arguments, this removes the help option that CLI11 adds by itself. It must
    // come before ParsedSwitches is built: the table has its own "-h, --help", and registering the
    // same names twice throws.
    app.set_help_flag();
    ParsedCommandLine parsed;
    // An alias into the result, so the parser and the readers fill the object that is returned in
    // the end.
    CliOptions& options = parsed.options;
    // The constructor registers the table's switches with the app, so this line has to stand
    // before the parse, though nothing is read from the object until later.
    const ParsedSwitches given(app);
    // A positional argument bound to a vector: CLI11 collects the words that belong to no switch
    // here, in the order typed and directly into the options.
    app.add_option("INPUT", options.inputs);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Covers what the parser itself detects, such as an unknown switch or a missing value.
        // These errors come before --help is looked at, so an unknown switch beside --help is
        // still an error.
        return UsageError(error.what());
    }
    // Answered before any reader runs, so "--help --jobs 0" shows the help and does not complain
    // about the number. When both are given, --help wins over --version.
    if (given.Has("--help")) {
        parsed.action = CliAction::Help;
        return parsed;
    }
    if (given.Has("--version")) {
        parsed.action = CliAction::Version;
        return parsed;
    }
    for (const OptionEntry& entry : kOptionTable) {
        // --help, --version and "--" have no reader: the first two are answered above, and the
        // last is the parser's own business.
        if (entry.read == nullptr) {
            continue;
        }
        // The first problem ends the reading, so a command with several mistakes reports the one
        // whose entry stands first in the table, not the one typed first.
        if (const std::string problem = entry.read(given, options); !problem.empty()) {
            return UsageError(problem);
        }
    }
    if (const std::string problem = CombinationProblem(given, options); !problem.empty()) {
        return UsageError(problem);
    }
    // The words as they were given, without the program name and before any interpretation, so
    // that they can be passed on or repeated exactly.
    for (int i = 1; i < argc; ++i) {
        options.arguments.emplace_back(argv[i]);
    }
    for (int i = 0; i < argc; ++i) {
        // The program name is written the same way whatever path it was started by. The words -o,
        // "my file.txt" and a.epr become: varnolt-convert -o 'my file.txt' a.epr.
        options.commandLine += (i > 0 ? " " : "") + ShellWord(i == 0 ? "varnolt-convert" : argv[i]);
    }
    // Set last, so a caller sees Run only when every reader and the check of the combinations have
    // passed.
    parsed.action = CliAction::Run;
    return parsed;
}

}  // namespace varnolt::cli
