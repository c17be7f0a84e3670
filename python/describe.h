// What the heads of grid files say, for the xarray backend: everything a Dataset needs but the cells, the
// files ordered by date as one series. The window of cells a Dataset reads of each file and what each
// file was when it was opened go with the Dataset's arrays to the reads of the cells (series.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/file_platform.h"
#include "module_support.h"
#include "read_options.h"

namespace varnolt::python {

// The window of cells that a Dataset reads of each file: the first column, the column count (the columns
// may run on past the last to the first ones, across the date line), the first band and the band count,
// of a grid of `columns` x `bands` cells.
struct Window {
    int firstColumn = 0;
    int columnCount = 0;
    int firstBand = 0;
    int bandCount = 0;
    int columns = 0;
    int bands = 0;
    // From 0 to 360, a window across 0 degrees starts this many columns east of its first column and runs
    // round to it, so that its longitudes rise and stay below 360.
    int rotation = 0;
};

// ValueError saying what is wrong with a window that does not lie inside its grid.
void Check(const Window& window);

// What a file was when it was opened: its date ("YYYY-MM-DD" or "YYYY-MM"), its product's key, its grid
// in words and, for a file of the file system, its identity. A file that is no longer all of this when its
// cells are read is refused.
struct OpenedFile {
    std::string date;
    std::string product;
    std::string grid;
    std::optional<platform::FileIdentity> identity;
};

// What the heads of files say: everything a Dataset needs but the cells, the files ordered by date.
struct Description {
    std::vector<std::string> names;
    std::vector<std::string> dates;
    py::array_t<double> times;  // per step: the time, and its bounds, in days since 1970-01-01
    std::vector<std::string> firstLines;
    std::vector<std::string> headerLines;  // of the earliest file
    std::string dateSource;
    std::string gridReason;
    std::string readBy;
    std::string geometry;
    std::string product;
    std::string productSource;
    std::string variable;
    std::string longName;
    int fillCode = 0;
    bool linear = false;
    std::optional<double> scaleFactor;  // of a linear rule whose factor is not 1
    py::dict attrs;
    py::dict crs;
    py::dict attributes;  // the global attributes, as the cube of the same files has them but its history
    py::array_t<double> lon;
    py::array_t<double> lat;
    double lonStep = 0;
    double latStep = 0;
    Window window;
    std::vector<OpenedFile> opened;
    // Per step, the hint that the zeros of a file of no named product may be fill, after the file's name
    // as a warning says it; empty for none.
    std::vector<std::string> zeroHints;
};

// The files (each named by its path, and given by its bytes where `contents` holds them) ordered by date
// as one series, by the rules of a cube (OrderSeries). The header lines and the ways the product and the
// grid were found are those of the earliest file.
Description Describe(const std::vector<std::string>& paths,
                     const std::vector<std::optional<py::bytes>>& contents, const ReadOptions& options);

// varnolt._varnolt.Window, OpenedFile and Description, and describe().
void BindDescribe(py::module_& m);

}  // namespace varnolt::python
