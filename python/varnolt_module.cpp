// varnolt._varnolt: the grid reader and the point table of the conversion library for Python. The xarray
// backend (varnolt/xarray_backend.py) and varnolt.read_table are built on these calls; nothing of a grid
// file is parsed in Python. Every failure that a file causes leaves as a ValueError whose message names
// the file (and the line, where one is at fault); the interpreter itself never sees a C++ exception.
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
#include <vector>

#include "base/conversion_error.h"
#include "files/file_platform.h"
#include "files/input_loading.h"
#include "grid/grid_crs.h"
#include "grid/grid_reading.h"
#include "product/grid_contents.h"
#include "product/grid_date.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "series/cube_layout.h"
#include "series/time_series.h"
#include "table/conversion_pass.h"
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
    GridReadOptions read;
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
    request.read.mode = ModeOf(grid);
    request.read.productKey = product;
    if (date) {
        request.read.date = DateOf(*date);
    }
    request.table.grid = request.read.mode;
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

// What the heads of files say: everything a dataset needs but the cells. The files are ordered by date and
// must make one series, by the rules of a cube (OrderSeries). The header lines and the ways the product and
// the grid were found are those of the earliest file.
py::dict Describe(const std::vector<std::string>& paths, const std::string& grid,
                  const std::optional<std::string>& product, const std::optional<std::string>& date,
                  std::optional<double> west, std::optional<double> east, std::optional<double> south,
                  std::optional<double> north, bool lon0To360) {
    if (paths.empty()) {
        throw py::value_error("no file to open");
    }
    if (date && paths.size() > 1) {
        throw py::value_error("date= gives the date of one file; the files of a series give their own");
    }
    const ReadRequest request = RequestOf(grid, product, date, west, east, south, north, lon0To360);
    // The header lines of each file, by its path.
    std::map<std::string, std::vector<std::string>> heads;
    std::vector<SeriesFile> files;
    GridWindow window;
    {
        py::gil_scoped_release unlocked;
        for (const std::string& path : paths) {
            try {
                const std::string bytes = LoadHead(path);
                std::vector<std::string>& lines = heads[path];
                for (const std::string_view line : LeadingLines(bytes, 3)) {
                    lines.emplace_back(line);
                }
                try {
                    files.push_back(DescribeSeriesFile(bytes, path, request.read));
                } catch (const ConversionError& error) {
                    // A file that is no grid at all says so before it says it has no date.
                    if (error.Cause().what == Failure::NoDate) {
                        ReadGridContents(ReadWholeFile(path), path, request.read);
                    }
                    throw;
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

    py::list ordered, dates, times, firstLines;
    for (const SeriesFile& file : files) {
        const TimeSpan time = TimeSpanOf(file.date);
        // The first line without the blanks around it, as the cube keeps it per step (bytes that are not
        // UTF-8 shown as U+FFFD).
        const std::vector<std::string>& lines = heads[file.path];
        std::string_view firstLine = lines.empty() ? std::string_view() : std::string_view(lines[0]);
        firstLine.remove_prefix(std::min(firstLine.find_first_not_of(' '), firstLine.size()));
        firstLine = firstLine.substr(0, firstLine.find_last_not_of(' ') + 1);
        firstLines.append(py::reinterpret_steal<py::str>(
            PyUnicode_DecodeUTF8(firstLine.data(), static_cast<Py_ssize_t>(firstLine.size()), "replace")));
        ordered.append(file.path);
        dates.append(file.date.Text());
        times.append(py::make_tuple(time.value, time.low, time.high));
    }
    py::dict info;
    info["paths"] = ordered;
    info["dates"] = dates;
    info["times"] = times;
    info["first_lines"] = firstLines;
    info["header_lines"] = heads[first.path];
    info["date_source"] = first.dateReading.SourceText(kPythonTerms);
    info["grid_reason"] = first.grid.Reason(kPythonTerms);
    info["read_by"] = first.grid.byDeclaration ? "declaration" : "TOMS rules";
    info["geometry"] = DescribeGeometry(g);
    info["product"] = std::string(first.product.Key());
    info["product_source"] = std::string(first.product.SourceText(kPythonTerms));
    // The variable as the cube names and describes it, from the product table.
    info["variable"] = std::string(first.product.GetQuantity().variableName);
    info["long_name"] = first.product.LongName();
    info["fill_code"] = first.product.fillCode;
    // The factor of a linear rule (the code x factor is the quantity); None for other rules.
    const ProductDescription& description = first.product.Description();
    info["scale_factor"] = description.rule == DecodingRule::Linear
                               ? py::object(py::float_(std::pow(10.0, description.scale)))
                               : py::object(py::none());
    // The variable's attributes and the grid mapping as a cube has them.
    const std::string longName = first.product.LongName();
    const std::string units(first.product.udunits);
    const std::string standardName(first.product.GetQuantity().standardName);
    py::dict attributes;
    for (const cube::TextAttribute& attribute :
         cube::VariableAttributes(longName.c_str(), units.c_str(), standardName.c_str(), "")) {
        if (*attribute.value != '\0') {
            attributes[attribute.name] = attribute.value;
        }
    }
    info["attrs"] = attributes;
    py::dict crs;
    for (const cube::CrsAttribute& attribute : cube::kCrsAttributes) {
        if (attribute.text != nullptr) {
            crs[attribute.name] = attribute.text;
        } else {
            crs[attribute.name] = attribute.number;
        }
    }
    info["crs"] = crs;
    // The window's longitudes run on eastwards, past 180 where it crosses the date line; from 0 to 360 one
    // across 0 degrees is turned to start east of 0, so that they rise and stay below 360.
    const std::vector<double> longitudes = WindowLongitudes(g, w);
    info["lon"] = py::array_t<double>(static_cast<py::ssize_t>(longitudes.size()), longitudes.data());
    info["lat"] = Centres(g.Latitude(w.firstBand), g.latitudeStep, w.bandCount);
    info["lon_step"] = g.longitudeStep;
    info["lat_step"] = g.latitudeStep;
    info["window"] = py::make_tuple(w.firstColumn, w.columnCount, w.firstBand, w.bandCount, g.columns,
                                    g.bands, w.rotation);
    return info;
}

// The whole file read by its grid, which must still be the one of `window` (first column, columns, first
// band, bands, and the grid's columns and bands) that Describe gave when the file was opened.
using CellWindow = std::tuple<int, int, int, int, int, int, int>;

// What Describe found in a file when it was opened: its date ("YYYY-MM-DD" or "YYYY-MM"), its product's
// key and its grid in words.
using OpenedAs = std::tuple<std::string, std::string, std::string>;

GridContents ReadUnchanged(std::string_view bytes, const std::string& path, const GridReadOptions& read,
                           const CellWindow& window, const std::optional<OpenedAs>& opened) {
    GridContents contents = ReadGridContents(bytes, path, read);
    if (contents.geometry.columns != std::get<4>(window) || contents.geometry.bands != std::get<5>(window)) {
        throw ConversionError("its grid changed since it was opened (now " +
                              DescribeGeometry(contents.geometry) + ")");
    }
    // The file's first lines were read when it was opened: they must still say the same.
    if (opened) {
        const std::string date = contents.date.date ? contents.date.date->Text() : "no date";
        const std::string product(contents.product.Key());
        const std::string grid = DescribeGeometry(contents.geometry);
        if (date != std::get<0>(*opened) || product != std::get<1>(*opened) || grid != std::get<2>(*opened)) {
            throw ConversionError("it changed since it was opened: it was a file of " + std::get<1>(*opened) +
                                  " of " + std::get<0>(*opened) + " on " + std::get<2>(*opened) +
                                  ", and is now a file of " + product + " of " + date + " on " + grid);
        }
    }
    return contents;
}

// The cells of the window as (lat, lon), south first: the decoded quantities (float32, NaN for a fill
// and a field that is no code), or the codes (int16, kNoCode for a field that is no code).
py::array ReadCells(const std::string& path, const std::string& grid,
                    const std::optional<std::string>& product, const CellWindow& window, bool decode,
                    const std::optional<std::string>& date, const std::optional<OpenedAs>& opened) {
    GridReadOptions read;
    read.mode = ModeOf(grid);
    read.productKey = product;
    if (date) {
        read.date = DateOf(*date);
    }
    RequireFile(path);
    const auto [firstColumn, columnCount, firstBand, bandCount, columns, bands, rotation] = window;
    // The columns may run on past the last column to the first ones (a window across the date line), and
    // be turned (one across 0 degrees from 0 to 360).
    const GridWindow w{firstColumn, columnCount, firstBand, bandCount, 0.0, rotation};
    if (firstColumn < 0 || firstColumn >= columns || columnCount < 1 || columnCount > columns ||
        firstBand < 0 || bandCount < 1 || firstBand + bandCount > bands || rotation < 0 ||
        rotation >= columnCount) {
        throw py::value_error("the window lies outside its grid");
    }
    const std::vector<py::ssize_t> shape{bandCount, columnCount};
    if (decode) {
        std::string hint;
        std::vector<float> values = Unlocked(path, [&] {
            const std::string bytes = ReadWholeFile(path);
            const GridContents contents = ReadUnchanged(bytes, path, read, window, opened);
            // Quantities of a product nobody named: 0 is one, though many zeros may be a fill.
            if (ProductUnnamed(contents.product)) {
                hint = ZeroFillHint(contents.product, CountZeroCells(bytes, contents.choice), kNamingOzone);
            }
            std::vector<float> slice;
            DecodedSlice(contents, w, std::numeric_limits<float>::quiet_NaN(), slice);
            return slice;
        });
        WarnOfZeros(path, hint, 1);
        return ArrayOf(std::move(values), shape);
    }
    std::vector<std::int16_t> codes = Unlocked(path, [&] {
        const GridContents contents = ReadUnchanged(ReadWholeFile(path), path, read, window, opened);
        // The decoder of no product gives the code of every field of digits, even one that the file's
        // product has no quantity for (a negative erythemal code).
        std::vector<std::int16_t> slice(w.CellCount());
        CodeSlice(contents, w, DecoderFor(Product::Unknown), kNoCode, slice.data());
        return slice;
    });
    return ArrayOf(std::move(codes), shape);
}

// The point table that varnolt-convert writes for the file, as columns: ID, Lon, Lat, Value.
py::dict ReadTable(const std::string& path, bool decode, const std::string& grid,
                   const std::optional<std::string>& product, std::optional<double> west,
                   std::optional<double> east, std::optional<double> south, std::optional<double> north,
                   bool dropFill, bool ignore999, bool lon0To360) {
    ReadRequest request = RequestOf(grid, product, std::nullopt, west, east, south, north, lon0To360);
    request.table.decode = decode;
    request.table.dropFill = dropFill;
    request.table.ignore999 = ignore999;
    std::string hint;
    PointColumns columns = Unlocked(path, [&] {
        const std::string bytes = ReadWholeFile(path);
        PointColumns c = ConvertGridColumns(bytes, request.table, path);
        // Quantities of a product nobody named: 0 is one, though many zeros may be a fill.
        if (const ProductInfo fileProduct = ProductOfFile(bytes, path, request.read.productKey);
            decode && ProductUnnamed(fileProduct)) {
            hint = ZeroFillHint(fileProduct, CountZeroCells(bytes, ChooseGrid(bytes, request.table.grid)),
                                kNamingOzone);
        }
        return c;
    });
    WarnOfZeros(path, hint, 2);
    const auto rows = static_cast<py::ssize_t>(columns.Rows());
    py::dict table;
    table["ID"] = ArrayOf(std::move(columns.id), {rows});
    table["Lon"] = ArrayOf(std::move(columns.lon), {rows});
    table["Lat"] = ArrayOf(std::move(columns.lat), {rows});
    table["Value"] = ArrayOf(std::move(columns.value), {rows});
    return table;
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
    m.def("describe", &Describe, py::arg("paths"), py::arg("grid") = "auto", py::arg("product") = py::none(),
          py::arg("date") = py::none(), py::arg("west") = py::none(), py::arg("east") = py::none(),
          py::arg("south") = py::none(), py::arg("north") = py::none(), py::arg("lon_0_360") = false,
          "What the heads of grid files say, the files ordered by date as one series: header lines, grid, "
          "product, dates and the cell centres of the window.");
    m.def("read_cells", &ReadCells, py::arg("path"), py::arg("grid"), py::arg("product"), py::arg("window"),
          py::arg("decode"), py::arg("date") = py::none(), py::arg("opened") = py::none(),
          "The cells of a window (first column, columns, first band, bands, and the grid's columns and "
          "bands) as a (lat, lon) array, south first. With `date` the file's date is the one given; with "
          "`opened` (date, product and grid as describe gave them) a file whose first lines now say "
          "otherwise is refused.");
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
    m.def("read_table", &ReadTable, py::arg("path"), py::arg("decode") = true, py::arg("grid") = "auto",
          py::arg("product") = py::none(), py::arg("west") = py::none(), py::arg("east") = py::none(),
          py::arg("south") = py::none(), py::arg("north") = py::none(), py::arg("drop_fill") = false,
          py::arg("ignore_999") = false, py::arg("lon_0_360") = false,
          "The point table of a grid file as columns ID, Lon, Lat, Value.");
}
