#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "files/output_sink.h"
#include "table/cell_filter.h"
#include "table/conversion_progress.h"

namespace varnolt {

// What a run does with a file that is at the output's name when the table is complete.
enum class ExistingOutput {
    Replace,  // the table takes its place
    Keep,     // it stays, and the run fails: a file that appeared while the table was written
};

// One whole run: creates the output, calls Started, loads the input, calls LinesLoaded, converts, closes.
// The input is read by the grid its lines 2 and 3 declare: by the TOMS rules when they declare the 288 x 180
// TOMS grid or nothing, strictly by the declared layout otherwise (a line departing from it, or a
// declaration that cannot be read, fails the run).
// The output is opened as ChooseDestination (files/output_destination.h) decides: the table is written
// under a temporary name beside the output and takes the output's name only once it is complete (an
// existing file's permissions are kept), so that a failed run leaves the file that was there as it was, or
// none. An output that is a device or a pipe is written into, and only once the whole file has been read
// without fault: a failed run writes nothing there (a pipe that no program reads fails the run at once).
// An output that is the input itself fails the run before anything is touched.
// Every failure leaves the pass as one exception (a ConversionError, or whatever a notification threw),
// after both files have been closed, the temporary file removed and the lines released.
void RunConversionPass(const std::string& InputFileName, const std::string& OutputFileName,
                       const ConversionBounds& bounds, const ConversionFlags& flags,
                       const NumberFormat& format, ConversionProgress& progress,
                       ExistingOutput existing = ExistingOutput::Replace);

// The same run over bytes in memory, writing to `sink`.
void RunConversionPass(std::string inputBytes, OutputSink& sink, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const NumberFormat& format,
                       ConversionProgress& progress);

}  // namespace varnolt
