#include "options.h"

#include "file_conversion.h"

#include "product/grid_date.h"
#include "product/product.h"
#include "varnolt_version.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cmath>

namespace varnolt::cli {

namespace {

// A number of degrees as typed: optional sign, digits, decimals, exponent; finite.
bool ParseDegrees(const std::string& text, double& value) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value, std::chars_format::general);
    return !digits.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

ParsedCommandLine UsageError(std::string message) {
    ParsedCommandLine parsed;
    parsed.action = CliAction::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

// A word of a command line as a shell would take it back: quoted when it holds anything but plain
// characters.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_./=:,+@%") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// --cube, --site and --site-interp, and the options that do not go with them. An error text, or empty.
std::string ReadSeriesOptions(const CLI::App& app, const std::string& cube,
                              const std::vector<std::string>& sites, const std::string& siteInterpolation,
                              CliOptions& options) {
    const bool isCube = app.count("--cube") > 0;
    const bool isSites = app.count("--site") > 0;
    if (app.count("--site-interp") > 0) {
        if (!isSites) {
            return "--site-interp goes with --site";
        }
        if (siteInterpolation == "nearest") {
            options.siteInterpolation = SiteInterpolation::Nearest;
        } else if (siteInterpolation == "bilinear") {
            options.siteInterpolation = SiteInterpolation::Bilinear;
        } else {
            return "--site-interp: '" + siteInterpolation + "' is neither nearest nor bilinear";
        }
    }
    if (!isCube && !isSites) {
        return {};
    }
    const char* mode = isCube ? "--cube" : "--site";
    if (isCube && isSites) {
        return "--cube and --site exclude each other";
    }
    for (const char* tableOnly : {"--output-dir", "--ignore-999", "--drop-value", "--decimal-separator",
                                  "--decode", "--drop-fill", "--info"}) {
        if (app.count(tableOnly) > 0) {
            return std::string(tableOnly) + " shapes tables: it does not go with " + mode;
        }
    }
    if (isCube) {
        if (cube.empty()) {
            return "--cube: the file name is empty";
        }
        if (cube == kStandardOutput) {
            return "--cube: a NetCDF file cannot go to standard output; name a file";
        }
        if (app.count("--output") > 0) {
            return "--cube names its output: --output does not go with it";
        }
        options.cube = cube;
        return {};
    }
    if (options.settings.boundsEnabled) {
        return "the box options restrict a table or a cube: they do not go with --site";
    }
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::string problem;
        const auto site = ParseSite(sites[i], "site" + std::to_string(i + 1), problem);
        if (!site) {
            return "--site: " + problem;
        }
        options.sites.push_back(*site);
    }
    return {};
}

}  // namespace

std::string VersionText() {
    return "varnolt-convert " VARNOLT_VERSION "\n";
}

std::vector<ProductHelpRow> ProductHelpRows() {
    // The help is plain ASCII: "J/m²" (UTF-8 C2 B2) shows as "J/m2".
    const auto ascii = [](std::string_view units) {
        std::string text;
        for (const char c : units.empty() ? std::string_view("none") : units) {
            if (c != '\xC2') {
                text += c == '\xB2' ? '2' : c;
            }
        }
        return text;
    };
    std::vector<ProductHelpRow> rows;
    for (const ProductDescription& product : kProducts) {
        ProductHelpRow row;
        auto& [name, words, names, rule, fill, units] = row.cells;
        name[0] = product.name;
        for (const NamingWord& word : product.firstLineWords) {
            if (!word.text.empty()) {
                words[0] += (words[0].empty() ? "" : ", ") + std::string(word.text);
            }
        }
        for (const std::string_view extension : product.extensions) {
            if (!extension.empty()) {
                names[0] += (names[0].empty() ? "*." : " *.") + std::string(extension);
            }
        }
        if (!product.namePrefix.empty()) {
            names[1] = std::string(product.namePrefix) + "*";
        }
        if (words[0].empty()) {
            words[0] = "anything else";
        }
        if (names[0].empty() && names[1].empty()) {
            names[0] = "any other";
        }
        rule[0] = product.ruleText;
        if (!product.ruleExample.empty()) {
            rule[1] = "(" + std::string(product.ruleExample) + ")";
        }
        fill[0] = std::to_string(product.fillCode);
        units[0] = ascii(product.quantity.units);
        if (!product.variantWords[0].text.empty()) {
            units[0] += ", or";
            units[1] = ascii(product.variant.units);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// The products table of --help: fixed columns, each cell's second line below its first.
std::string ProductHelpTable() {
    static constexpr std::size_t kWidths[] = {14, 15, 19, 19, 5, 0};
    std::string text = "  Product       First line     File names         Code -> quantity   Fill Units\n";
    for (const ProductHelpRow& row : ProductHelpRows()) {
        for (std::size_t line = 0; line < 2; ++line) {
            std::string out = "  ";
            for (std::size_t column = 0; column < row.cells.size(); ++column) {
                const std::string& cell = row.cells[column][line];
                out += cell;
                if (kWidths[column] > cell.size()) {
                    out.append(kWidths[column] - cell.size(), ' ');
                }
            }
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            if (!out.empty()) {
                text += out + "\n";
            }
        }
    }
    return text;
}

}  // namespace

std::string HelpText() {
    static const std::string text =
        std::string(R"(Usage: varnolt-convert [options] INPUT...

Converts gridded text files of the TOMS family (the products listed below)
into tab-separated point tables "ID<TAB>Lon<TAB>Lat<TAB>Value" with CR LF
line ends. A file of the 288 x 180 TOMS grid gives the table that the
desktop program writes, byte for byte. Other grids of the same layout are read
by the grid that their lines 2 and 3 declare:

  288 x 180   TOMS, 1.25 x 1 degrees                  12 lines per band
  360 x 180   OMI daily, 1 x 1 degree                 15 lines per band
  1440 x 720  OMI high resolution, 0.25 degrees       58 lines per band
  288 x 130   Nimbus-7 erythemal, 64.5 S to 64.5 N    12 lines per band
  288 x 120   tropospheric grids                      12 lines per band

Each table is written under a temporary name beside its final name and renamed
when complete: a failed or interrupted run leaves no partial table, and an
existing file is untouched unless the new table replaces it whole.

Output:
  -o, --output FILE      Write the table of the single INPUT to FILE; "-"
                         writes it to standard output.
  -d, --output-dir DIR   Write every table into DIR (created if missing) under
                         the name derived from its input's own name. Two
                         inputs that would land on one output refuse the whole
                         batch before anything is written.
                         Without -o and -d each table goes beside its INPUT,
                         named by INPUT with its last three characters
                         replaced by "txt"; an INPUT whose own name has three
                         characters or fewer needs -o or -d.
)"
#ifdef _WIN32
                    R"(  -f, --force            Replace existing output files. Without it an
                         existing output is refused; with several inputs that
                         file counts as failed. A device (NUL) is written into
                         without it.
)"
#else
                    R"(  -f, --force            Replace existing output files, keeping their
                         permissions (and owner, where allowed). Without it an
                         existing output is refused; with several inputs that
                         file counts as failed. A device or a pipe
                         (/dev/null) is written into without it.
)"
#endif
                    R"(
Filters (row numbers stay without gaps):
  --west W, --east E, --south S, --north N
                         Keep only the cells inside this box, in degrees, edges
                         included. Giving any of the four switches the box on;
                         the others default to -180, 180, -90 and 90. W and E
                         may run from -180 to 360: a W east of E (--west 170
                         --east -170), or an E past 180 (170 to 190), takes
                         the cells across the date line, the rows in file
                         order. On a grid whose longitudes run from 0 to 360
                         the box takes the cells it covers on the globe:
                         -10 to 10 holds 350.5 to 359.5 and 0.5 to 9.5.
                         S must be less than N.
  --ignore-999           Drop the cells whose field is "999" (the fill of
                         reflectivity, aerosol and UV files).
  --drop-value V         Drop the cells whose field, blanks removed, equals V;
                         may be repeated. E.g. --drop-value 0 for the fill of
                         ozone files, --drop-value "***" for overflows.
  --decimal-separator C  The character between whole degrees and decimals of
                         Lon and Lat (default "."; no digit, sign or blank).
  --lon-0-360            Write longitudes from 0 to 360 degrees (tables, cubes,
                         site series) instead of -180 to 180; the rows of a
                         table stay in file order.

Products and quantities:
  --decode               Value holds the quantity the code stands for, not the
                         code: plain decimals, no exponent, the fewest digits
                         that give it exactly ("4200", "2.3", "-0.5"). A fill
                         cell's Value is empty, and so is a field that is no
                         code ("***"). Without it, Value is the field as is.
  --drop-fill            With --decode: leave the product's fill cells out.
  --date DATE            The date of the single INPUT, YYYY-MM-DD for a day or
                         YYYY-MM for a month, whatever its first line and name
                         say: a file without a date of its own can go into a
                         cube or a site series. Otherwise the first line gives
                         it (" Day: 227 Aug 15, 1993", " Month: January 1982",
                         " aug93  monthly mean"), or else the name (gaYYMMDD.*,
                         gmYYMM.*, *_YYYYMMDD.txt, *_YYYYMM.txt, *_mmmYY.*).
  --product NAME         Read every INPUT as this product: ozone, aerosol,
                         reflectivity, erythemal or unknown. Otherwise the
                         first line names it (any letter case), or else the
                         file name:

)") + ProductHelpTable() +
        R"(
Grids:
  --grid MODE            auto (default): strictly by the grid that lines 2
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
                         refused.
  --info                 Describe each INPUT instead of converting it: its
                         header lines, the grid that would be used and why, the
                         lines that depart from a declared layout (the first
                         ten and a count), the cell count, the cells holding 0,
                         999 and "***", the range of the other values, and the
                         product (and how it was recognised), the date
                         (YYYY-MM-DD, or YYYY-MM for a monthly file), the
                         units, the fill code and the range of the quantities.

Time series (files sorted by their dates; refused, naming the files, when two
have one date, or they hold different products or mix daily and monthly):
)"
#ifdef VARNOLT_HAS_CUBE
        R"(  --cube OUT.nc          Write all INPUTs as one CF-1.8 NetCDF-4 cube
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
                         output), a device or a pipe is refused.
)"
#endif
        R"(  --site LAT,LON[,NAME]  Write a CSV series of this place (latitude -90 to 90,
                         longitude -180 to 360; repeatable) to -o FILE or
                         standard output, one row per file and site:
                         site,date,lat,lon,cell_lat,cell_lon,value,code (the
                         nearest cell's centre, value and code; value empty for
                         fill; cell_lon from 0 to 360 when the site's longitude
                         is past 180). A site outside a file's grid is refused.
  --site-interp MODE     nearest (default), or bilinear: from the four cells
                         around the site (across the date line), empty when one
                         of them is fill.

Running:
  -j, --jobs N           Convert N files at a time (default: the number of
                         processors).
  -q, --quiet            Print errors only. Otherwise a one-line summary ends
                         the run, and while it runs a progress bar is drawn if
                         standard error is a terminal.
  -h, --help             Show this help and exit.
  --version              Show the version and exit.
  --                     End of the options: every later argument is an INPUT,
                         even one that starts with "-".

Exit status:
  0    everything asked for was written (with --info: every file reads by its
       grid).
  1    a file failed: it cannot be read or converted, or (in a time series) it
       gives no date; with several inputs, any file failed or was refused (the
       others were still converted). Each failure is listed with its input and
       its cause.
  2    usage error or refusal, before anything is written: the options; with a
       single INPUT an output that is the input itself or exists without
       --force; in a time series files that make no series, a site outside
       a grid, a box that holds no cell, or a refused output.
)"
#ifdef _WIN32
        R"(  130  interrupted by Ctrl+C or Ctrl+Break (129 when the console window is
       closed): no further file is started, running ones are abandoned without
       a partial output, and the summary is printed.
)"
#else
        R"(  130  interrupted by Ctrl+C (129 a hang-up, 143 a termination): no further
       file is started, running ones are abandoned without a partial output,
       and the summary is printed.
)"
#endif
        "\n"
#ifdef _WIN32
        R"(On Windows varnolt-convert expands the wildcards "*" and "?" in the last part of
an INPUT itself, as a POSIX shell does; quoted, they stay as they are.

Examples:
  varnolt-convert --west -10 --east 10 --south -5 --north 5 -o box.txt d1.epr
  varnolt-convert -j 2 --ignore-999 -d tables data\*.ept
  varnolt-convert --drop-value 0 -o - L3_ozone_omi_20050101.txt | more
  varnolt-convert --decode --drop-fill -o ozone.txt C:\TOMS\ga930815.ept
  varnolt-convert --info ga930815.epe
  varnolt-convert -d "C:\Ozone tables" D:\TOMS\2005\ga05*.ept
  varnolt-convert --site 52.1,5.18,De_Bilt --site-interp bilinear data\ga05*.ept
)"
#else
        R"(Examples:
  varnolt-convert --west -10 --east 10 --south -5 --north 5 -o box.txt d1.epr
  varnolt-convert -j 2 --ignore-999 -d tables/ data/*.ept
  varnolt-convert --drop-value 0 -o - L3_ozone_omi_20050101.txt | head
  varnolt-convert --decode --drop-fill -o ozone.txt ga930815.ept
  varnolt-convert --info ga930815.epe
)"
#ifdef VARNOLT_HAS_CUBE
        R"(  varnolt-convert --cube ozone2005.nc data/ga05*.ept
)"
#endif
        R"(  varnolt-convert --site 52.1,5.18,De_Bilt --site-interp bilinear data/ga05*.ept
)"
#endif
        ;
    return text;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app("varnolt-convert");
    app.set_help_flag();
    bool help = false;
    bool version = false;
    std::string output;
    std::string outputDirectory;
    std::string jobs;
    std::string grid;
    std::vector<std::string> dropValues;
    std::string west, east, south, north, separator;
    ParsedCommandLine parsed;
    CliOptions& options = parsed.options;

    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_option("-o,--output", output);
    app.add_option("-d,--output-dir", outputDirectory);
    app.add_option("-j,--jobs", jobs);
    app.add_flag("-f,--force", options.force);
    app.add_flag("-q,--quiet", options.quiet);
    app.add_option("--west", west);
    app.add_option("--east", east);
    app.add_option("--south", south);
    app.add_option("--north", north);
    app.add_flag("--ignore-999", options.settings.ignore999);
    app.add_option("--drop-value", dropValues)->allow_extra_args(false);
    app.add_option("--grid", grid);
    app.add_flag("--info", options.info);
    app.add_option("--decimal-separator", separator);
    app.add_flag("--lon-0-360", options.settings.longitudesFrom0To360);
    std::string product;
    std::string date;
    app.add_option("--date", date);
    app.add_flag("--decode", options.settings.decode);
    app.add_flag("--drop-fill", options.settings.dropFill);
    app.add_option("--product", product);
    std::string cube;
    std::vector<std::string> sites;
    std::string siteInterpolation;
    app.add_option("--cube", cube);
    app.add_option("--site", sites)->allow_extra_args(false);
    app.add_option("--site-interp", siteInterpolation);
    app.add_option("INPUT", options.inputs);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (help) {
        parsed.action = CliAction::Help;
        return parsed;
    }
    if (version) {
        parsed.action = CliAction::Version;
        return parsed;
    }

    if (app.count("--output") > 0) {
        if (output.empty()) {
            return UsageError("--output: the file name is empty");
        }
        options.output = output;
    }
    if (app.count("--output-dir") > 0) {
        if (outputDirectory.empty()) {
            return UsageError("--output-dir: the directory name is empty");
        }
        if (options.output) {
            return UsageError("--output and --output-dir exclude each other");
        }
        options.outputDirectory = outputDirectory;
    }
    if (app.count("--jobs") > 0) {
        const char* end = jobs.data() + jobs.size();
        const auto result = std::from_chars(jobs.data(), end, options.jobs);
        if (jobs.empty() || result.ec != std::errc() || result.ptr != end || options.jobs < 1) {
            return UsageError("--jobs: '" + jobs + "' is not a number of files of at least 1");
        }
    }

    // The box's sides as typed, checked by the rule every front end shares.
    TableSettings& settings = options.settings;
    const struct {
        const char* name;
        const std::string& text;
    } typed[] = {{"--west", west}, {"--east", east}, {"--south", south}, {"--north", north}};
    std::array<BoxSide, 4> sides;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        sides[i].name = typed[i].name;
        sides[i].text = typed[i].text;
        if (app.count(typed[i].name) == 0) {
            continue;
        }
        double value = 0.0;
        if (!ParseDegrees(typed[i].text, value)) {
            return UsageError(std::string(typed[i].name) + ": '" + typed[i].text +
                              "' is not a number of degrees");
        }
        sides[i].value = value;
    }
    if (const std::string problem = SetTableBox(settings, sides); !problem.empty()) {
        return UsageError(problem);
    }

    if (app.count("--decimal-separator") > 0) {
        if (separator.size() != 1) {
            return UsageError("--decimal-separator: give exactly one character, not '" + separator + "'");
        }
        const char c = separator[0];
        if (c == '\t' || c == '\r' || c == '\n') {
            return UsageError("--decimal-separator: a tab or line break would break the table's columns");
        }
        // A digit, a sign or a blank inside a number would make another number of it ("-1795375").
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ') {
            return UsageError("--decimal-separator: '" + separator +
                              "' would be read as part of the number; give a character that is no digit, "
                              "sign or blank");
        }
        settings.decimalSeparator = c;
    }

    if (app.count("--grid") > 0) {
        const std::optional<GridMode> mode = GridModeNamed(grid);
        if (!mode) {
            return UsageError("--grid: '" + grid + "' is none of auto, toms and header");
        }
        settings.grid = *mode;
    }
    settings.drops = DropValues(dropValues);
    if (app.count("--product") > 0) {
        if (!ProductByKey(product)) {
            return UsageError("--product: '" + product + "' is none of " + std::string(ProductKeys()));
        }
        settings.product = product;
    }
    if (app.count("--date") > 0) {
        settings.date = ParseGivenDate(date);
        if (!settings.date) {
            return UsageError("--date: '" + date + "' is not " + GivenDateForms());
        }
    }
    if (settings.dropFill && !settings.decode) {
        return UsageError("--drop-fill goes with --decode (without it, --drop-value CODE drops a fill code)");
    }
    if (options.info && (options.output || options.outputDirectory || options.force)) {
        return UsageError("--info writes no table: --output, --output-dir and --force do not go with it");
    }

    if (const std::string error = ReadSeriesOptions(app, cube, sites, siteInterpolation, options);
        !error.empty()) {
        return UsageError(error);
    }
    for (int i = 1; i < argc; ++i) {
        options.arguments.emplace_back(argv[i]);
    }
    for (int i = 0; i < argc; ++i) {
        options.commandLine += (i > 0 ? " " : "") + ShellWord(i == 0 ? "varnolt-convert" : argv[i]);
    }

    if (options.inputs.empty()) {
        return UsageError("no INPUT given");
    }
    if (settings.date && options.inputs.size() > 1) {
        return UsageError("--date sets the date of a single INPUT; " + std::to_string(options.inputs.size()) +
                          " are given");
    }
    if (options.output && options.inputs.size() > 1 && options.sites.empty()) {
        return UsageError("--output names the table of a single INPUT; --output-dir DIR takes several");
    }
    parsed.action = CliAction::Run;
    return parsed;
}

}  // namespace varnolt::cli
