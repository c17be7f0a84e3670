#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "conversion_error.h"
#include "point_columns.h"
#include "point_table_writer.h"
#include "table_rules.h"

namespace varnolt {

// The box of the bounds filter in degrees, all four sides inclusive; fixed for a run.
struct ConversionBounds {
    double West = -180.0;
    double East = 180.0;
    double South = -90.0;
    double North = 90.0;
    // How the longitude edges are compared. The window compares them as plain numbers. Round the globe (the
    // command-line tool), a west edge east of the east edge takes the cells across the date line, and edges
    // from 0 to 360 degrees (or beyond 180) take the cells they name on the other side of the date line; a
    // box inside -180 to 180 with its west edge first still keeps exactly the cells the window keeps. In
    // both, a cell past the date line (on a grid declared from 0 to 360 degrees) is also matched as the
    // place it is a whole turn back, so that a box from -10 to 10 takes the cells at 350.5 to 359.5 as
    // well as those at 0.5 to 9.5.
    bool RoundTheGlobe = false;

    static constexpr ConversionBounds WholeWorld() { return {}; }
};

// True when `longitude` lies between the west and east edges (both included) as `bounds` compares them.
inline bool LongitudeInside(double longitude, const ConversionBounds& bounds) {
    const double west = bounds.West;
    double east = bounds.East;
    if (west <= longitude && longitude <= east) {
        return true;
    }
    if (!bounds.RoundTheGlobe || (west <= east && -180.0 <= west && east <= 180.0)) {
        if (-180.0 <= longitude && longitude <= 180.0) {
            return false;
        }
        // Past the date line: the same place from -180 to 180 degrees (355.5 is -4.5).
        const double place = longitude - 360.0 * std::ceil((longitude - 180.0) / 360.0);
        return west <= place && place <= east;
    }
    if (east < west) {
        east += 360.0;  // across the date line
    }
    const double span = east - west;
    if (span >= 360.0) {
        return true;
    }
    // How far east of the west edge the place lies, from 0 to under 360 degrees.
    const double offset = (longitude - west) - 360.0 * std::floor((longitude - west) / 360.0);
    return offset <= span;
}

// The two options shared between the front end and a running pass. The pass reads both anew for every
// data line, so a change made inside a notification applies from the next data line.
struct ConversionFlags {
    bool BoundsEnabled = false;
    bool Ignore999 = false;
};

// The decimal separator of the coordinates, read anew for every data line, and whether longitudes
// west of 0 are written from 0 to 360 degrees (the command-line tool's --lon-0-360; fixed for a run).
struct NumberFormat {
    char DecimalSeparator = '.';
    bool LongitudesFrom0To360 = false;
};

// The longitude as a table writes it.
inline double ShownLongitude(double longitude, const NumberFormat& format) {
    return format.LongitudesFrom0To360 && longitude < 0.0 ? longitude + 360.0 : longitude;
}

// The three notifications a pass gives its caller, on the pass's own thread. An exception thrown by one
// of them ends the run and passes through unchanged.
class ConversionProgress {
  public:
    virtual ~ConversionProgress() = default;
    // Once, right after the output file has been created and before the input is touched.
    virtual void Started() {}
    // Once, after the input has been loaded and closed; count is the number of lines in the whole file.
    virtual void LinesLoaded(std::size_t count) { (void)count; }
    // After each data line, index 3 to 2162.
    virtual void LineDone(std::size_t index) { (void)index; }
};

// True when the cell passes both filters as they stand at this moment.
inline bool CellPasses(double longitude, double latitude, std::string_view field, bool addDecimalSuffix,
                       const ConversionBounds& bounds, const ConversionFlags& flags) {
    if (flags.BoundsEnabled &&
        !(LongitudeInside(longitude, bounds) && bounds.South <= latitude && latitude <= bounds.North)) {
        return false;
    }
    // The value text equals "999.0" exactly when the field is "999" (a field holding "." keeps its text).
    if (flags.Ignore999 && addDecimalSuffix && field == "999") {
        return false;
    }
    return true;
}

// Walks data lines 3 to 2162 of `bytes` (a whole file) by the TOMS rules, writing the header and then the
// row of every cell that passes the filters, as `rules` make it, and calls LineDone after each line.
// Throws ConversionError, after the rows of the lines before it, at the first line that would not give
// the whole TOMS grid (see WalkTomsGrid), and when the file has fewer than 2163 lines.
// Leaves closing the writer to the caller.
void ConvertTomsGrid(std::string_view bytes, const ConversionBounds& bounds, const ConversionFlags& flags,
                     const TableRules& rules, const NumberFormat& format, PointTableWriter& writer,
                     ConversionProgress& progress);
// The same rows, without the header, as columns of numbers.
void ConvertTomsGrid(std::string_view bytes, const ConversionBounds& bounds, const ConversionFlags& flags,
                     const TableRules& rules, const NumberFormat& format, PointColumns& columns,
                     ConversionProgress& progress);

// What a run does with a file that is at the output's name when the table is complete.
enum class ExistingOutput {
    Replace,  // the table takes its place
    Keep,     // it stays, and the run fails: a file that appeared while the table was written
};

// One whole run: creates the output, calls Started, loads the input, calls LinesLoaded, converts, closes.
// The input is read by the grid its lines 2 and 3 declare: by the TOMS rules when they declare the 288 x 180
// TOMS grid or nothing, strictly by the declared layout otherwise (a line departing from it, or a
// declaration that cannot be read, fails the run).
// The table is written under a temporary name beside the output and takes the output's name only once it
// is complete (an existing file's permissions are kept), so that a failed run leaves the file that was
// there as it was, or none. An output that is a device or a pipe is written into (a pipe that no program
// reads fails the run).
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
