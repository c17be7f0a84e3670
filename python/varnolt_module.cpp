// varnolt._varnolt: the grid reader and the point table of the conversion library for Python. The xarray
// backend (varnolt/xarray_backend.py) and varnolt.read_table are built on these calls; nothing of a grid
// file is parsed in Python. Every failure that a file causes leaves as a ValueError whose message names
// the file (and the line, where one is at fault); the interpreter itself never sees a C++ exception.
//
// A file is given by its name and, for one that is no file of the file system (a file object, bytes, a
// URL read by fsspec), its bytes: the name is then only shown in messages.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/conversion_error.h"
#include "files/file_platform.h"
#include "files/input_loading.h"
#include "grid/grid_crs.h"
#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "series/cube_layout.h"
#include "series/time_series.h"
#include "table/grid_contents.h"
#include "table/table_conversion.h"
#include "table/table_rules.h"

namespace py = pybind11;

namespace varnolt::python {

namespace {

// The code a raw grid gives a cell whose field is no code ("***", blanks): no 3-character code reaches it.
constexpr std::int16_t kNoCode = -999;

// A failure caused by the file: ValueError in Python.
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, const std::string& cause)
        : std::runtime_error("'" + path + "': " + cause) {}
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

// The warning that many zeros of a file of no named product may be fill: varnolt.FillValueWarning, a
// UserWarning of the module's own (set when the module is loaded).
py::handle fillValueWarning;

// The product as a Python user names it, at the end of the hint.
constexpr std::string_view kNamingOzone = "product=\"ozone\"";

// Warns, with the interpreter's lock held, that the zeros of the file at `path` may be fill (nothing when
// `hint` is empty). A warning filter that turns warnings into errors raises here.
void WarnOfZeros(const std::string& path, const std::string& hint, int stackLevel) {
    if (hint.empty()) {
        return;
    }
    const std::string message = "'" + path + "': " + hint;
    if (PyErr_WarnEx(fillValueWarning.ptr(), message.c_str(), stackLevel) < 0) {
        throw py::error_already_set();
    }
}

// The bytes of a file given by its contents, or none for a file of the file system.
using Contents = std::optional<std::string>;

// The whole file: its bytes as given, or as read from the file system.
std::string WholeFile(const std::string& path, const Contents& contents) {
    if (contents) {
        if (contents->size() > kMaxInputBytes) {
            throw ConversionError("it is " + InputTooLargeText());
        }
        return *contents;
    }
    return ReadWholeFile(path);
}

// A file that is gone since it was opened raises FileNotFoundError, as at opening.
void RequireFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        errno = ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
        throw py::error_already_set();
    }
}

// What the caller asks for, as the tool's options say it: the reading of the grid, and the box and the
// longitudes of the table's settings.
struct ReadRequest {
    TableSettings read;
    TableSettings table;
};

GridMode ModeOf(const std::string& grid) {
    if (const std::optional<GridMode> mode = GridModeNamed(grid)) {
        return *mode;
    }
    throw py::value_error("grid must be 'auto', 'toms' or 'header', not '" + grid + "'");
}

// "YYYY-MM-DD" for a day, "YYYY-MM" for a month, read as the tool reads its --date.
GridDate DateOf(const std::string& text) {
    const std::optional<GridDate> date = ParseGivenDate(text);
    if (!date) {
        throw py::value_error("date must be " + GivenDateForms() + ", not '" + text + "'");
    }
    return *date;
}

// A side of the box as the messages show it.
std::string DegreesText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

ReadRequest RequestOf(const std::string& grid, const std::optional<std::string>& product,
                      const std::optional<std::string>& date, std::optional<double> west,
                      std::optional<double> east, std::optional<double> south, std::optional<double> north,
                      bool lon0To360) {
    ReadRequest request;
    request.read.grid = ModeOf(grid);
    request.read.product = product;
    if (date) {
        request.read.date = DateOf(*date);
    }
    request.table.grid = request.read.grid;
    request.table.product = product;
    request.table.longitudesFrom0To360 = lon0To360;
    // The box by the tool's rule: across the date line as --west 170 --east -170 or --east 190 take it.
    std::array<BoxSide, 4> sides{BoxSide{"west", west, {}}, BoxSide{"east", east, {}},
                                 BoxSide{"south", south, {}}, BoxSide{"north", north, {}}};
    for (BoxSide& side : sides) {
        if (side.value) {
            side.text = DegreesText(*side.value);
        }
    }
    if (const std::string problem = SetTableBox(request.table, sides); !problem.empty()) {
        throw py::value_error(problem);
    }
    return request;
}

// The module's choices as a Python user makes them, for the causes that name one.
constexpr FrontEndTerms kPythonTerms{"the option grid=\"toms\"", "the option grid=\"header\"",
                                     "the option product=", "date option", "the option date="};

// Runs `work` without the interpreter's lock, turning what the conversion throws into a FileError.
template <typename Work>
auto Unlocked(const std::string& path, Work&& work) {
    py::gil_scoped_release unlocked;
    try {
        return work();
    } catch (const ConversionError& error) {
        throw FileError(path, error.Worded(kPythonTerms));
    }
}

// The window of the request in a grid: the whole grid, or the cells inside the box, as the tool's cube
// takes them (across the date line on a grid that goes round), its longitudes from 0 to 360 degrees when
// asked.
GridWindow WindowOf(const ReadRequest& request, const GridGeometry& geometry) {
    GridWindow window =
        request.table.boundsEnabled ? WindowInside(geometry, request.table.bounds) : WholeGrid(geometry);
    if (request.table.longitudesFrom0To360) {
        window = From0To360(geometry, window);
    }
    if (window.CellCount() == 0) {
        throw ConversionError(NoCellInBox(geometry));
    }
    return window;
}

py::array_t<double> Centres(double first, double step, int count) {
    py::array_t<double> centres(count);
    double* out = centres.mutable_data();
    for (int i = 0; i < count; ++i) {
        out[i] = first + i * step;
    }
    return centres;
}

// A NumPy array that takes over a vector's memory.
template <typename T>
py::array_t<T> ArrayOf(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule release(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(std::move(shape), owned->data(), release);
}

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

// The identity of a file of the file system when it is opened; none for one given by its bytes.
std::optional<platform::FileIdentity> IdentityAtOpening(const std::string& path, const Contents& contents) {
    platform::FileIdentity identity;
    if (contents || !platform::IdentifyFile(path, identity)) {
        return std::nullopt;
    }
    return identity;
}

// The first line without the blanks around it, as the cube keeps it per step.
std::string TrimmedFirstLine(const std::vector<std::string>& lines) {
    std::string_view firstLine = lines.empty() ? std::string_view() : std::string_view(lines[0]);
    firstLine.remove_prefix(std::min(firstLine.find_first_not_of(' '), firstLine.size()));
    firstLine = firstLine.substr(0, firstLine.find_last_not_of(' ') + 1);
    return std::string(firstLine);
}

// The files ordered by date must make one series, by the rules of a cube (OrderSeries). The header lines
// and the ways the product and the grid were found are those of the earliest file. `contents` holds, per
// file, its bytes when it is no file of the file system.
Description Describe(const std::vector<std::string>& paths, const std::vector<Contents>& contents,
                     const std::string& grid, const std::optional<std::string>& product,
                     const std::optional<std::string>& date, std::optional<double> west,
                     std::optional<double> east, std::optional<double> south, std::optional<double> north,
                     bool lon0To360) {
    if (paths.empty()) {
        throw py::value_error("no file to open");
    }
    if (contents.size() != paths.size()) {
        throw py::value_error("one entry of contents per file");
    }
    if (date && paths.size() > 1) {
        throw py::value_error("date= gives the date of one file; the files of a series give their own");
    }
    const ReadRequest request = RequestOf(grid, product, date, west, east, south, north, lon0To360);
    // Per path: the header lines, the hint about zeros and the identity at opening.
    struct Head {
        std::vector<std::string> lines;
        std::string zeroHint;
        std::optional<platform::FileIdentity> identity;
    };
    std::map<std::string, Head> heads;
    std::vector<SeriesFile> files;
    GridWindow window;
    {
        py::gil_scoped_release unlocked;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            try {
                Head& head = heads[path];
                head.identity = IdentityAtOpening(path, contents[i]);
                const std::string bytes = contents[i] ? WholeFile(path, contents[i]) : LoadHead(path);
                for (const std::string_view line : LeadingLines(bytes, 3)) {
                    head.lines.emplace_back(line);
                }
                try {
                    files.push_back(DescribeSeriesFile(bytes, path, request.read));
                } catch (const ConversionError& error) {
                    // A file that is no grid at all says so before it says it has no date.
                    if (error.Cause().what == Failure::NoDate) {
                        ReadGridContents(WholeFile(path, contents[i]), path, request.read);
                    }
                    throw;
                }
                // Quantities of a product nobody named: 0 is one, though many zeros may be a fill. Such a
                // file is read whole to count them, so that the opening says so.
                if (ProductUnnamed(files.back().product)) {
                    head.zeroHint = ReadGridContents(WholeFile(path, contents[i]), path, request.read)
                                        .ZeroFillHint(true, kNamingOzone);
                    if (!head.zeroHint.empty()) {
                        head.zeroHint = "'" + path + "': " + head.zeroHint;
                    }
                }
            } catch (const ConversionError& error) {
                throw FileError(path, error.Worded(kPythonTerms));
            }
        }
        try {
            OrderSeries(files, SeriesGrids::Same);
            window = WindowOf(request, files.front().geometry);
        } catch (const ConversionError& error) {
            throw FileError(error.Worded(kPythonTerms));
        }
    }
    const SeriesFile& first = files.front();
    const GridGeometry& g = first.geometry;
    const GridWindow& w = window;

    Description d;
    d.times = py::array_t<double>({static_cast<py::ssize_t>(files.size()), py::ssize_t{3}});
    double* times = d.times.mutable_data();
    for (const SeriesFile& file : files) {
        const TimeSpan time = TimeSpanOf(file.date);
        const Head& head = heads[file.path];
        d.names.push_back(file.path);
        d.dates.push_back(file.date.Text());
        *times++ = time.value;
        *times++ = time.low;
        *times++ = time.high;
        d.firstLines.push_back(TrimmedFirstLine(head.lines));
        d.zeroHints.push_back(head.zeroHint);
        d.opened.push_back(OpenedFile{file.date.Text(), std::string(file.product.Key()),
                                      DescribeGeometry(file.geometry), head.identity});
    }
    d.headerLines = heads[first.path].lines;
    d.dateSource = first.dateReading.SourceText(kPythonTerms);
    d.gridReason = first.grid.Reason(kPythonTerms);
    d.readBy = first.grid.byDeclaration ? "declaration" : "TOMS rules";
    d.geometry = DescribeGeometry(g);
    d.product = std::string(first.product.Key());
    d.productSource = std::string(first.product.SourceText(kPythonTerms));
    // The variable as the cube names and describes it, from the product table.
    d.variable = std::string(first.product.GetQuantity().variableName);
    d.longName = first.product.LongName();
    d.fillCode = first.product.fillCode;
    // The factor of a linear rule (the code x factor is the quantity).
    const ProductDescription& description = first.product.Description();
    d.linear = description.rule == DecodingRule::Linear;
    if (d.linear && description.scale != 0) {
        d.scaleFactor = std::pow(10.0, description.scale);
    }
    // The variable's attributes and the grid mapping as a cube has them.
    const std::string units(first.product.udunits);
    const std::string standardName(first.product.GetQuantity().standardName);
    for (const cube::TextAttribute& attribute :
         cube::VariableAttributes(d.longName.c_str(), units.c_str(), standardName.c_str(), "")) {
        if (*attribute.value != '\0') {
            d.attrs[attribute.name] = attribute.value;
        }
    }
    for (const cube::CrsAttribute& attribute : cube::kCrsAttributes) {
        if (attribute.text != nullptr) {
            d.crs[attribute.name] = attribute.text;
        } else {
            d.crs[attribute.name] = attribute.number;
        }
    }
    // The window's longitudes run on eastwards, past 180 where it crosses the date line; from 0 to 360 one
    // across 0 degrees is turned to start east of 0, so that they rise and stay below 360.
    const std::vector<double> longitudes = WindowLongitudes(g, w);
    d.lon = py::array_t<double>(static_cast<py::ssize_t>(longitudes.size()), longitudes.data());
    d.lat = Centres(g.Latitude(w.firstBand), g.latitudeStep, w.bandCount);
    d.lonStep = g.longitudeStep;
    d.latStep = g.latitudeStep;
    d.window = Window{w.firstColumn, w.columnCount, w.firstBand, w.bandCount, g.columns, g.bands, w.rotation};
    return d;
}

// What changed of a file's identity since it was opened, in words; empty when nothing did.
std::string IdentityChange(const platform::FileIdentity& was, const platform::FileIdentity& now) {
    if (was.device != now.device || was.file != now.file) {
        return "another file took its name";
    }
    if (was.size != now.size) {
        return "its size changed from " + std::to_string(was.size) + " to " + std::to_string(now.size) +
               " bytes";
    }
    if (was.modified != now.modified) {
        return "it was written to";
    }
    return {};
}

// The file read whole by its grid, which must still be the one of `window`, and still the file it was when
// it was opened (`opened`): the same file of the file system, not written to since, whose first lines say
// the same. A file refused by the reader that has also changed says both, the reader's words naming the
// line at fault; one whose first lines say otherwise says what they said and say.
GridContents ReadUnchanged(const std::string& path, const Contents& given, const TableSettings& read,
                           const Window& window, const std::optional<OpenedFile>& opened,
                           std::string& bytes) {
    std::string change;
    const auto checkIdentity = [&] {
        if (opened && opened->identity && change.empty()) {
            platform::FileIdentity now;
            if (platform::IdentifyFile(path, now)) {
                change = IdentityChange(*opened->identity, now);
            }
        }
    };
    checkIdentity();
    GridContents contents;
    try {
        bytes = WholeFile(path, given);
        checkIdentity();
        contents = ReadGridContents(bytes, path, read);
    } catch (const ConversionError& error) {
        if (!change.empty()) {
            throw ConversionError("it changed since it was opened (" + change +
                                  "): " + error.Worded(kPythonTerms));
        }
        throw;
    }
    if (contents.geometry.columns != window.columns || contents.geometry.bands != window.bands) {
        throw ConversionError("its grid changed since it was opened (now " +
                              DescribeGeometry(contents.geometry) + ")");
    }
    // The file's first lines were read when it was opened: they must still say the same.
    if (opened) {
        const std::string date = contents.date.date ? contents.date.date->Text() : "no date";
        const std::string product(contents.product.Key());
        const std::string grid = DescribeGeometry(contents.geometry);
        if (date != opened->date || product != opened->product || grid != opened->grid) {
            throw ConversionError("it changed since it was opened: it was a file of " + opened->product +
                                  " of " + opened->date + " on " + opened->grid + ", and is now a file of " +
                                  product + " of " + date + " on " + grid);
        }
    }
    if (!change.empty()) {
        throw ConversionError("it changed since it was opened (" + change + ")");
    }
    return contents;
}

// The cells of the window as (lat, lon), south first. Encoded (`decode`), as a CF reader takes them: for a
// product of a linear rule its codes (int16), the fill code for a fill and for a field that is no code;
// for another rule the quantities (float32), kCubeFill for those. Not encoded: the codes of every field of
// digits (int16), kNoCode for a field that is no code.
py::array ReadCells(const std::string& path, const Contents& given, const std::string& grid,
                    const std::optional<std::string>& product, const Window& window, bool decode,
                    const std::optional<std::string>& date, const std::optional<OpenedFile>& opened) {
    TableSettings read;
    read.grid = ModeOf(grid);
    read.product = product;
    if (date) {
        read.date = DateOf(*date);
    }
    if (!given) {
        RequireFile(path);
    }
    // The columns may run on past the last column to the first ones (a window across the date line), and
    // be turned (one across 0 degrees from 0 to 360).
    const GridWindow w{window.firstColumn, window.columnCount, window.firstBand, window.bandCount, 0.0,
                       window.rotation};
    if (window.firstColumn < 0 || window.firstColumn >= window.columns || window.columnCount < 1 ||
        window.columnCount > window.columns || window.firstBand < 0 || window.bandCount < 1 ||
        window.firstBand + window.bandCount > window.bands || window.rotation < 0 ||
        window.rotation >= window.columnCount) {
        throw py::value_error("the window lies outside its grid");
    }
    const std::vector<py::ssize_t> shape{window.bandCount, window.columnCount};
    std::int16_t fillCode = kNoCode;
    bool linear = true;
    std::vector<float> quantities;
    std::vector<std::int16_t> codes = Unlocked(path, [&] {
        std::string bytes;
        const GridContents contents = ReadUnchanged(path, given, read, window, opened, bytes);
        std::vector<std::int16_t> slice;
        const ProductDescription& description = contents.product.Description();
        if (!decode) {
            // The decoder of no product gives the code of every field of digits, even one that the file's
            // product has no quantity for (a negative erythemal code).
            slice.resize(w.CellCount());
            CodeSlice(contents, w, DecoderFor(Product::Unknown), kNoCode, slice.data());
        } else if (description.rule == DecodingRule::Linear) {
            fillCode = static_cast<std::int16_t>(contents.product.fillCode);
            slice.resize(w.CellCount());
            CodeSlice(contents, w, contents.Decoder(), fillCode, slice.data());
        } else {
            linear = false;
            DecodedSlice(contents, w, static_cast<float>(cube::kFill), quantities);
        }
        return slice;
    });
    if (!linear) {
        return ArrayOf(std::move(quantities), shape);
    }
    return ArrayOf(std::move(codes), shape);
}

// Columns of point tables, kept for the next table once Python has let go of them: a table costs no new
// memory of the system (and no page faults) whether its result is kept or dropped. A few of each are
// kept, and none larger than a grid of the finest layout needs.
template <typename T>
class ColumnPool {
  public:
    std::vector<T> Take() {
        if (kept_.empty()) {
            return {};
        }
        std::vector<T> column = std::move(kept_.back());
        kept_.pop_back();
        return column;
    }
    // Holds the interpreter's lock: the capsules that give columns back run under it.
    void Give(std::vector<T>&& column) {
        if (kept_.size() < kKept && column.capacity() * sizeof(T) <= kLargest) {
            column.clear();
            kept_.push_back(std::move(column));
        }
    }

  private:
    static constexpr std::size_t kKept = 4;
    static constexpr std::size_t kLargest = std::size_t{1440} * 720 * 8;
    std::vector<std::vector<T>> kept_;
};

ColumnPool<std::int64_t>& IdPool() {
    static auto* pool = new ColumnPool<std::int64_t>();  // left to the end of the process
    return *pool;
}
ColumnPool<double>& NumberPool() {
    static auto* pool = new ColumnPool<double>();
    return *pool;
}

// A NumPy array over a column, which its pool takes back when the array is freed.
template <typename T>
py::array_t<T> PooledArray(std::vector<T>&& values) {
    auto* owned = new std::vector<T>(std::move(values));
    const auto rows = static_cast<py::ssize_t>(owned->size());
    py::capsule release(owned, [](void* p) {
        auto* column = static_cast<std::vector<T>*>(p);
        if constexpr (std::is_same_v<T, std::int64_t>) {
            IdPool().Give(std::move(*column));
        } else {
            NumberPool().Give(std::move(*column));
        }
        delete column;
    });
    return py::array_t<T>({rows}, owned->data(), release);
}

// The point table that varnolt-convert writes for the file, as columns ID, Lon, Lat, Value, and what the
// table is of: product, units, date, grid and the file.
py::tuple ReadTable(const std::string& path, const Contents& given, bool decode, const std::string& grid,
                    const std::optional<std::string>& product, std::optional<double> west,
                    std::optional<double> east, std::optional<double> south, std::optional<double> north,
                    bool dropFill, bool ignore999, bool lon0To360) {
    ReadRequest request = RequestOf(grid, product, std::nullopt, west, east, south, north, lon0To360);
    request.table.decode = decode;
    request.table.dropFill = dropFill;
    request.table.ignore999 = ignore999;
    std::string hint;
    PointColumns columns;
    columns.id = IdPool().Take();
    columns.lon = NumberPool().Take();
    columns.lat = NumberPool().Take();
    columns.value = NumberPool().Take();
    ProductInfo fileProduct;
    std::string dateText;
    std::string geometry;
    Unlocked(path, [&] {
        const std::string bytes = WholeFile(path, given);
        const TableReport report = ConvertGridColumns(bytes, request.table, path, columns);
        fileProduct = report.product;
        geometry = DescribeGeometry(report.geometry);
        const std::vector<std::string_view> lines = LeadingLines(bytes, 1);
        const DateReading reading = RecogniseDate(lines.empty() ? std::string_view() : lines[0], path);
        if (reading.date) {
            dateText = reading.date->Text();
        }
        // Quantities of a product nobody named: 0 is one, though many zeros may be a fill.
        hint = report.ZeroFillHint(kNamingOzone);
        return 0;
    });
    WarnOfZeros(path, hint, 2);
    py::dict table;
    table["ID"] = PooledArray(std::move(columns.id));
    table["Lon"] = PooledArray(std::move(columns.lon));
    table["Lat"] = PooledArray(std::move(columns.lat));
    table["Value"] = PooledArray(std::move(columns.value));
    py::dict about;
    about["product"] = std::string(fileProduct.Key());
    about["units"] = decode ? std::string(fileProduct.udunits) : std::string("code");
    about["date"] = dateText.empty() ? py::object(py::none()) : py::object(py::str(dateText));
    about["grid"] = geometry;
    about["source_file"] = path;
    if (!hint.empty()) {
        about["comment"] = "'" + path + "': " + hint;
    }
    return py::make_tuple(table, about);
}

// The layout of a cube (cube_layout.h), for the Datasets of the xarray backend.
py::dict CubeLayout() {
    const auto axis = [](const cube::Axis& a) {
        py::dict attributes;
        for (const cube::TextAttribute& attribute : a.Attributes()) {
            attributes[attribute.name] = attribute.value;
        }
        py::dict described;
        described["name"] = a.name;
        described["bounds"] = a.boundsName;
        described["attrs"] = attributes;
        return described;
    };
    py::dict layout;
    layout["conventions"] = cube::kConventions;
    layout["fill"] = cube::kFill;
    layout["bounds_dimension"] = cube::kBoundsDimension;
    layout["time"] = axis(cube::kTime);
    layout["time_units"] = cube::kTime.units;
    layout["calendar"] = cube::kTimeCalendar.value;
    layout["lat"] = axis(cube::kLatitude);
    layout["lon"] = axis(cube::kLongitude);
    layout["crs"] = cube::kCrsVariable;
    layout["input_file"] = py::make_tuple(cube::kInputFile.name, cube::kInputFile.value);
    layout["input_first_line"] = py::make_tuple(cube::kInputFirstLine.name, cube::kInputFirstLine.value);
    return layout;
}

}  // namespace

}  // namespace varnolt::python

PYBIND11_MODULE(_varnolt, m) {
    using namespace varnolt::python;
    m.doc() = "The grid reader of Varnolt Converter (TOMS and OMI gridded text files).";
    // Messages quote the text of a bad line, which need not be UTF-8: bytes that are not are shown as \xNN.
    static py::exception<FileError> fileError(m, "FileError", PyExc_ValueError);
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) {
                std::rethrow_exception(raised);
            }
        } catch (const FileError& error) {
            const std::string_view what = error.what();
            PyObject* message =
                PyUnicode_DecodeUTF8(what.data(), static_cast<Py_ssize_t>(what.size()), "backslashreplace");
            PyErr_SetObject(fileError.ptr(), message);
            Py_XDECREF(message);
        }
    });
    fillValueWarning = PyErr_NewExceptionWithDoc(
        "varnolt.FillValueWarning",
        "Many cells of a file whose product nobody named hold exactly 0, which may be a fill value.",
        PyExc_UserWarning, nullptr);
    if (!fillValueWarning) {
        throw py::error_already_set();
    }
    m.attr("FillValueWarning") = fillValueWarning;
    m.attr("NO_CODE") = kNoCode;
    m.attr("CUBE_LAYOUT") = CubeLayout();
    m.attr("__version__") = VARNOLT_VERSION;
    m.attr("MAX_INPUT_BYTES") = varnolt::kMaxInputBytes;
    m.attr("INPUT_TOO_LARGE") = varnolt::InputTooLargeText();
    py::class_<Window>(m, "Window", "The cells of each file that a Dataset reads.")
        .def(py::init<int, int, int, int, int, int, int>(), py::arg("first_column"), py::arg("column_count"),
             py::arg("first_band"), py::arg("band_count"), py::arg("columns"), py::arg("bands"),
             py::arg("rotation") = 0)
        .def_readonly("first_column", &Window::firstColumn)
        .def_readonly("column_count", &Window::columnCount)
        .def_readonly("first_band", &Window::firstBand)
        .def_readonly("band_count", &Window::bandCount)
        .def_readonly("columns", &Window::columns)
        .def_readonly("bands", &Window::bands)
        .def_readonly("rotation", &Window::rotation)
        .def(py::pickle(
            [](const Window& w) {
                return py::make_tuple(w.firstColumn, w.columnCount, w.firstBand, w.bandCount, w.columns,
                                      w.bands, w.rotation);
            },
            [](const py::tuple& t) {
                return Window{t[0].cast<int>(), t[1].cast<int>(), t[2].cast<int>(), t[3].cast<int>(),
                              t[4].cast<int>(), t[5].cast<int>(), t[6].cast<int>()};
            }));
    py::class_<OpenedFile>(m, "OpenedFile", "What a file was when it was opened.")
        .def_readonly("date", &OpenedFile::date)
        .def_readonly("product", &OpenedFile::product)
        .def_readonly("grid", &OpenedFile::grid)
        .def(py::pickle(
            [](const OpenedFile& o) {
                py::object identity = py::none();
                if (o.identity) {
                    identity = py::make_tuple(o.identity->device, o.identity->file, o.identity->size,
                                              o.identity->modified);
                }
                return py::make_tuple(o.date, o.product, o.grid, identity);
            },
            [](const py::tuple& t) {
                OpenedFile o{
                    t[0].cast<std::string>(), t[1].cast<std::string>(), t[2].cast<std::string>(), {}};
                if (!t[3].is_none()) {
                    const auto i = t[3].cast<py::tuple>();
                    o.identity = varnolt::platform::FileIdentity{
                        i[0].cast<std::uint64_t>(), i[1].cast<std::uint64_t>(), i[2].cast<std::uint64_t>(),
                        i[3].cast<std::int64_t>()};
                }
                return o;
            }));
    py::class_<Description>(m, "Description", "What the heads of files say, the files ordered by date.")
        .def_readonly("names", &Description::names)
        .def_readonly("dates", &Description::dates)
        .def_readonly("times", &Description::times)
        .def_readonly("first_lines", &Description::firstLines)
        .def_readonly("header_lines", &Description::headerLines)
        .def_readonly("date_source", &Description::dateSource)
        .def_readonly("grid_reason", &Description::gridReason)
        .def_readonly("read_by", &Description::readBy)
        .def_readonly("geometry", &Description::geometry)
        .def_readonly("product", &Description::product)
        .def_readonly("product_source", &Description::productSource)
        .def_readonly("variable", &Description::variable)
        .def_readonly("long_name", &Description::longName)
        .def_readonly("fill_code", &Description::fillCode)
        .def_readonly("linear", &Description::linear)
        .def_readonly("scale_factor", &Description::scaleFactor)
        .def_readonly("attrs", &Description::attrs)
        .def_readonly("crs", &Description::crs)
        .def_readonly("lon", &Description::lon)
        .def_readonly("lat", &Description::lat)
        .def_readonly("lon_step", &Description::lonStep)
        .def_readonly("lat_step", &Description::latStep)
        .def_readonly("window", &Description::window)
        .def_readonly("opened", &Description::opened)
        .def_readonly("zero_hints", &Description::zeroHints);
    m.def("describe", &Describe, py::arg("paths"), py::arg("contents"), py::arg("grid") = "auto",
          py::arg("product") = py::none(), py::arg("date") = py::none(), py::arg("west") = py::none(),
          py::arg("east") = py::none(), py::arg("south") = py::none(), py::arg("north") = py::none(),
          py::arg("lon_0_360") = false,
          "What the heads of grid files say (each named by its path, and given by its bytes where contents "
          "holds them), the files ordered by date as one series.");
    m.def("read_cells", &ReadCells, py::arg("path"), py::arg("contents"), py::arg("grid"), py::arg("product"),
          py::arg("window"), py::arg("decode"), py::arg("date") = py::none(), py::arg("opened") = py::none(),
          "The cells of a window as a (lat, lon) array, south first, encoded as a CF reader takes them "
          "(decode) or the raw codes. With `date` the file's date is the one given; with `opened` a file "
          "that is no longer what it was when it was opened is refused.");
    m.def(
        "grid_extensions",
        [] {
            std::vector<std::string> extensions;
            for (const std::string_view extension : varnolt::GridExtensions()) {
                extensions.emplace_back(extension);
            }
            return extensions;
        },
        "The extensions of grid files (lower case, no dot), every product's.");
    m.def(
        "is_grid_file_name", [](const std::string& name) { return varnolt::IsGridFileName(name); },
        py::arg("name"),
        "Whether a file's name (a whole path too) tells the product of a grid file: a grid extension or the "
        "beginning of an OMI file's name, in any letter case.");
    m.def("read_table", &ReadTable, py::arg("path"), py::arg("contents") = py::none(),
          py::arg("decode") = true, py::arg("grid") = "auto", py::arg("product") = py::none(),
          py::arg("west") = py::none(), py::arg("east") = py::none(), py::arg("south") = py::none(),
          py::arg("north") = py::none(), py::arg("drop_fill") = false, py::arg("ignore_999") = false,
          py::arg("lon_0_360") = false,
          "The point table of a grid file as columns ID, Lon, Lat, Value, and what it is of.");
}
