#pragma once

#include <array>
#include <optional>
#include <string>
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

// Reads the command line (argv[0] is the program). Checks everything that can be checked before a file is
// touched: the bounds, the separator, the combination of options.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of --help and of --version.
std::string HelpText();
std::string VersionText();

// One row of the products table that --help and the man page show, made from the product table: product,
// first-line words, file names, code to quantity, fill, units. A cell has one or two lines.
struct ProductHelpRow {
    std::array<std::array<std::string, 2>, 6> cells;
};
std::vector<ProductHelpRow> ProductHelpRows();

}  // namespace varnolt::cli
