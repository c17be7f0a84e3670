#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "input_bytes.h"
#include "table/conversion_progress.h"
#include "table/table_conversion.h"

namespace varnolt::cli {

// The output name that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

// One input and the table it becomes.
struct FileJob {
    std::string input;
    std::string output;          // kStandardOutput for standard output
    bool derivedOutput = false;  // the output's name was derived from the input's (no -o)
};

enum class Outcome {
    Converted,
    Refused,      // not attempted: the output is the input, exists without --force, or is a directory
    Failed,       // the conversion failed; nothing was left under the output name
    Interrupted,  // stopped by a stop request, before or during the run
};

struct FileResult {
    Outcome outcome = Outcome::Failed;
    std::int64_t rows = 0;  // data rows of a converted table
    std::string cause;      // for Refused and Failed
    std::string note = {};  // for Converted: what the user may want to know (that 0 may be a fill value)
};

// Thrown from a notification of a running pass when a stop has been requested.
class StopRequested final : public std::exception {
  public:
    const char* what() const noexcept override { return "stopped on request"; }
};

// Converts one file into the destination ChooseDestination gives its output (files/output_destination.h):
// a new table under a temporary name beside the output, renamed into place once complete (on any failure
// the temporary file is removed and an existing output is untouched); standard output, a device or a pipe
// only once the whole file has been read without fault. An output that is the input, or standard output
// open on the input, is refused. The input is read through `reader`, whose memory serves the files
// one after another (one reader per thread). `stop` is checked before the run and after every data line.
// `rowsSeen` (optional) follows the rows as they are written; the rows of a table that is not completed
// are taken off again.
FileResult ConvertOneFile(const FileJob& job, const TableSettings& settings, bool force, mode_t newFileMode,
                          InputReader& reader, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>* rowsSeen = nullptr);

}  // namespace varnolt::cli
