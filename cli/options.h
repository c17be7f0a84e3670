#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "series/site_series.h"
#include "table/table_conversion.h"

namespace varnolt::cli {

// Everything the command line asks for.
struct CliOptions {
    std::vector<std::string> inputs;
    std::optional<std::string> output;           // -o
    std::optional<std::string> outputDirectory;  // -d
    int jobs = 0;                                // -j; 0: the number of processors
    bool force = false;
    bool quiet = false;  // errors only
    bool info = false;   // describe the inputs instead of converting them
    TableSettings settings;
    std::optional<std::string> cube;  // --cube OUT: one NetCDF cube of all inputs
    std::vector<Site> sites;          // --site: a CSV series of these places
    SiteInterpolation siteInterpolation = SiteInterpolation::Nearest;
    std::string commandLine;             // the command as typed, for a cube's history
    std::vector<std::string> arguments;  // the arguments after the program's name
};

enum class CliAction { Run, Help, Version, UsageError };

struct ParsedCommandLine {
    CliAction action = CliAction::UsageError;
    CliOptions options;
    std::string error;  // for UsageError
};

// Reads the command line (argv[0] is the program) by the option table. Checks everything that can be
// checked before a file is touched: each option's value, then the options that do not go together.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// ---- the option table: the one list of the tool's options, from which the parser, --help and the
// manuals' OPTIONS sections are made (option_text.h).

// The parts of --help and of the manuals' OPTIONS, in this order.
enum class OptionGroup { Output, Filters, Products, Grids, Series, Running };

// The switches and values of a command line as the parser found them, by an option's long name.
class GivenOptions {
  public:
    virtual ~GivenOptions() = default;
    virtual bool Has(std::string_view longName) const = 0;
    virtual const std::string& Value(std::string_view longName) const = 0;                // a value option's
    virtual const std::vector<std::string>& Values(std::string_view longName) const = 0;  // a repeatable's
};

// Reads an entry's switches from the command line into the options: why they cannot be taken (a usage
// error), or empty.
using OptionReader = std::string (*)(const GivenOptions& given, CliOptions& options);

// One entry of the table: one or more switches described together.
struct OptionEntry {
    // The switches as --help names them, each long name after its short one and followed by its value's
    // name: "-o, --output FILE", "--west W, --east E, --south S, --north N", "-f, --force". The parser
    // takes its switches from it: a switch with a value takes one, one without is a flag.
    std::string_view switches;
    OptionGroup group;
    OptionReader read = nullptr;  // none: the parser acts on it itself (--help, --version, --)
    bool repeatable = false;      // its values add up: --drop-value 0 --drop-value 999
    bool needsNetcdf = false;     // --cube: a build without NetCDF leaves it out of --help
    bool shapesTables = false;    // it shapes tables, and so goes with neither --cube nor --site
    // The text of --help, line by line as it shows after the switches' column (a line longer than the
    // help's 80 columns is wrapped). {products} stands for the product keys, {separators} for the
    // decimal separators taken.
    std::string_view help;
    std::string_view helpWindows = {};  // on Windows, when it differs
    // The text of the manuals, a sentence on each line and a blank line between paragraphs; <b>..</b>
    // and <i>..</i> mark bold (what is typed as it stands) and italic (what the user replaces) in the man
    // page. The same placeholders, and {/} for the folder separator.
    std::string_view manual;
    std::string_view manualWindows = {};  // on Windows, when it differs
};

std::span<const OptionEntry> OptionTable();

// The characters --decimal-separator takes: printable ASCII that no reader of numbers takes as part of
// a number, and no reader of tables as a quote, a comment, an escape or a line break.
inline constexpr std::string_view kDecimalSeparators = ".,;:|/!@^~";
// The same for a message: ". , ; : | / ! @ ^ ~".
std::string DecimalSeparatorsText();

}  // namespace varnolt::cli
