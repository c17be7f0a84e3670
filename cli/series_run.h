#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "options.h"
#include "time_series.h"

namespace varnolt::cli {

class Console;

// How a cube or site series run ended.
struct SeriesOutcome {
    int status = 0;  // the exit status when not interrupted
    bool interrupted = false;
};

// The inputs of a series, described by their first lines and sorted by date, or the reason they make
// none (and its exit status: 1 when a file cannot be read or has no date, 2 when the files do not go
// together).
struct SeriesInputs {
    std::vector<SeriesFile> files;
    std::string error;
    int status = 0;
};
SeriesInputs ReadSeriesInputs(const CliOptions& options, SeriesGrids grids);

// The output of a series must be neither an input nor an existing file without --force: a refusal, or
// empty.
std::string RefuseSeriesOutput(const std::string& output, const CliOptions& options);

// --cube OUT: one NetCDF cube of all inputs, written under a temporary name and renamed when complete.
SeriesOutcome RunCube(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// --site: the CSV series of the sites over all inputs, to --output or standard output.
SeriesOutcome RunSites(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// Messages of these runs: "varnolt-convert: " and the text.
std::string ToolMessage(const std::string& text);

}  // namespace varnolt::cli
