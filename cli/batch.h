#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_conversion.h"

namespace varnolt::cli {

class Console;
struct BatchCounters;

// Where the tables of a batch go.
struct OutputChoice {
    std::optional<std::string> file;       // -o: the table of the single input ("-" for standard output)
    std::optional<std::string> directory;  // -d
};

struct BatchPlan {
    std::vector<FileJob> jobs;
    std::string error;  // set when the batch must be refused as a whole
};

// Pairs every input with its output: -o for a single input, else the derived name, in the directory of
// -d if given. Refuses the whole batch, before anything is written, when two inputs would land on one
// output or one input's table would replace another input.
BatchPlan PlanBatch(const std::vector<std::string>& inputs, const OutputChoice& choice);

struct BatchOptions {
    TableSettings settings;
    bool force = false;
    int jobs = 1;  // files converted at a time
    mode_t newFileMode = 0644;
};

struct BatchResult {
    std::vector<FileResult> files;  // in the order of the jobs
    double seconds = 0.0;
    bool interrupted = false;
};

// Converts every job, `options.jobs` at a time, each file independent of the others. When `stop` is set
// no further file is started and the running ones end at their next data line, leaving no partial table.
// `counters` follows the batch for a progress display.
BatchResult RunBatch(const std::vector<FileJob>& jobs, const BatchOptions& options,
                     const std::atomic<bool>& stop, BatchCounters& counters);

// The one-line summary, e.g. "converted 365 of 366 files, 18,921,600 rows, in 3.2 s; 1 failed".
std::string Summary(const BatchResult& result);

// The number of processors this process may run on.
int ProcessorCount();

}  // namespace varnolt::cli
