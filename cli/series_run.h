#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "files/output_destination.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace varnolt::cli {

class Console;
struct CliOptions;

// How a cube or site series run ended.
struct SeriesOutcome {
    ExitStatus status = ExitStatus::Done;  // when not interrupted
    bool interrupted = false;
};

// The inputs of a series, described by their first lines and sorted by date, or the reason they make
// none (and its exit status: Failed when a file cannot be read or has no date, Refused when the files do
// not go together).
struct SeriesInputs {
    std::vector<SeriesFile> files;
    std::string error;
    ExitStatus status = ExitStatus::Done;
};
SeriesInputs ReadSeriesInputs(const CliOptions& options, SeriesGrids grids);

// The output of a series (`output`, as ChooseDestination chose it) must be neither an input nor an
// existing file without --force, nor standard output open on an input; a cube's must be a regular file: a
// refusal, or empty.
std::string RefuseSeriesOutput(const DestinationChoice& choice, const std::string& output,
                               const CliOptions& options);

// The work of a series run around the reading of its files.
struct SeriesSteps {
    std::function<void()> begin;  // opens the output
    // Takes the contents of file `index` (in date order); gives the number of rows or cells it added.
    std::function<std::int64_t(std::size_t index, const GridContents& contents)> step;
    std::function<void()> finish;   // completes the output, when every file was read
    std::function<void()> abandon;  // leaves the output, when the run was interrupted
};

// What a pass over the files of a series came to.
struct SeriesPass {
    bool interrupted = false;
    std::string failure;  // the cause, worded for the tool, when the pass failed; empty otherwise
    std::int64_t filesDone = 0;
    std::int64_t rows = 0;
    double seconds = 0.0;  // since the run began (`start`)
};

// Reads `files` one after the other (each whole) and gives each one's contents to steps.step, in order and
// on the calling thread, after steps.begin and before steps.finish. With -j 2 or more (by default the
// processor count) a second thread reads up to two files ahead while a step runs. Before each file it
// looks at `stop`: when the run is asked to end, the pass calls steps.abandon and ends interrupted. A file
// must still say what its first lines said when the series was gathered (date, product, grid); when it does
// not, or cannot be read, the pass fails naming it ("cannot read 'path': ... while the `written` was
// written"). Any failure of a step ends the pass with its cause. With `barRows` (what the rows are called)
// and a terminal, a progress bar runs.
SeriesPass PassOverSeries(const CliOptions& options, const std::vector<SeriesFile>& files,
                          const std::string& written, const char* barRows,
                          std::chrono::steady_clock::time_point start, const std::atomic<bool>& stop,
                          Console& console, const SeriesSteps& steps);

// --site: the CSV series of the sites over all inputs, to --output or standard output.
SeriesOutcome RunSites(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

}  // namespace varnolt::cli
