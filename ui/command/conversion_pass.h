#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/conversion_error.h"
#include "files/output_sink.h"
#include "table/cell_filter.h"
#include "table/conversion_progress.h"
#include "table/table_settings.h"

// The window's conversion pass: its files (the output opened as ChooseDestination decides, the input
// loaded after Started) and its options shared with the window while it runs, in front of the one entry
// into the core for a table as text (ConvertGridBytes, table/table_conversion.h).
namespace varnolt {

// The two options shared between the window and a running pass. The pass reads both anew for every data
// line, so a change made inside a notification applies from the next data line.
struct ConversionFlags {
    bool BoundsEnabled = false;
    bool Ignore999 = false;
};

// The decimal separator of the coordinates, read anew for every data line, and whether longitudes west of
// 0 are written from 0 to 360 degrees (fixed for a run; the window writes them from -180 to 180).
struct NumberFormat {
    char decimalSeparator = '.';
    bool longitudesFrom0To360 = false;
};

// What the core reads a file with for the window (TableSettings): the bounds, the flags and the number
// format as they stand, every file by the grid it declares (auto), the fields as they stand.
TableSettings WindowSettings(const ConversionBounds& bounds, const ConversionFlags& flags,
                             const NumberFormat& format);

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
