// varnolt._varnolt: the grid reader and the point table of the conversion library for Python. The xarray
// backend (varnolt/xarray_backend.py) and varnolt.read_table are built on these calls; nothing of a grid
// file is parsed in Python. Every failure that a file causes leaves as a ValueError whose message names
// the file (and the line, where one is at fault); the interpreter itself never sees a C++ exception.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_error.h"
#include "conversion_pass.h"
#include "file_platform.h"
#include "grid_contents.h"
#include "grid_crs.h"
#include "grid_reading.h"
#include "input_loading.h"
#include "table_rules.h"
#include "time_series.h"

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

// What the caller asks for, as the tool's options say it.
struct ReadRequest {
    GridReadOptions read;
    std::optional<GridDate> date;  // replaces the file's own date
    bool boxed = false;
    double west = -180.0, east = 180.0, south = -90.0, north = 90.0;
};

GridMode ModeOf(const std::string& grid) {
    if (grid == "auto") {
        return GridMode::Auto;
    }
    if (grid == "toms") {
        return GridMode::Toms;
    }
    if (grid == "header") {
        return GridMode::Header;
    }
    throw py::value_error("grid must be 'auto', 'toms' or 'header', not '" + grid + "'");
}

// "YYYY-MM-DD" for a day, "YYYY-MM" for a month, read as the tool reads its --date.
GridDate DateOf(const std::string& text) {
    const std::optional<GridDate> date = ParseGivenDate(text);
    if (!date) {
        throw py::value_error("date must be YYYY-MM-DD (a day) or YYYY-MM (a month) of the years " +
                              std::to_string(kFirstDateYear) + " to " + std::to_string(kLastDateYear) +
                              ", not '" + text + "'");
    }
    return *date;
}

ReadRequest RequestOf(const std::string& grid, const std::optional<std::string>& product,
                      const std::optional<std::string>& date, std::optional<double> west,
                      std::optional<double> east, std::optional<double> south, std::optional<double> north) {
    ReadRequest request;
    request.read.mode = ModeOf(grid);
    request.read.productKey = product;
    if (date) {
        request.date = DateOf(*date);
    }
    // Any side given turns the box on; the others stay at the edges of the world, as with the tool.
    request.boxed = west || east || south || north;
    request.west = west.value_or(-180.0);
    request.east = east.value_or(180.0);
    request.south = south.value_or(-90.0);
    request.north = north.value_or(90.0);
    for (const double side : {request.west, request.east, request.south, request.north}) {
        if (!std::isfinite(side)) {
            throw py::value_error("the sides of the box must be finite numbers");
        }
    }
    if (request.boxed && !(request.west < request.east && request.south < request.north)) {
        throw py::value_error("the box needs west < east and south < north");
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

// The window of the request in a grid: the whole grid, or the cells inside the box.
GridWindow WindowOf(const ReadRequest& request, const GridGeometry& geometry) {
    if (!request.boxed) {
        return WholeGrid(geometry);
    }
    const GridWindow window =
        WindowInside(geometry, request.west, request.east, request.south, request.north);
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
                  std::optional<double> north) {
    if (paths.empty()) {
        throw py::value_error("no file to open");
    }
    if (date && paths.size() > 1) {
        throw py::value_error("date= gives the date of one file; the files of a series give their own");
    }
    const ReadRequest request = RequestOf(grid, product, date, west, east, south, north);
    // The head of each file, by its path.
    struct Head {
        std::vector<std::string> lines;
        std::string dateSource;
        GridChoice choice;
    };
    std::map<std::string, Head> heads;
    std::vector<SeriesFile> files;
    GridWindow window;
    {
        py::gil_scoped_release unlocked;
        for (const std::string& path : paths) {
            try {
                const std::string bytes = LoadHead(path);
                Head head;
                for (const std::string_view line : LeadingLines(bytes, 3)) {
                    head.lines.emplace_back(line);
                }
                SeriesFile file;
                file.path = path;
                file.product = ProductOfFile(bytes, path, request.read.productKey);
                const DateReading reading =
                    DateOfFile(head.lines.empty() ? std::string_view() : head.lines[0], path, request.date);
                head.dateSource = reading.SourceText(kPythonTerms);
                if (reading.date) {
                    file.date = *reading.date;
                } else {
                    throw ConversionError(FailureCause{Failure::NoDate, 0, 0, reading.problem});
                }
                head.choice = ChooseGrid(bytes, request.read.mode);
                file.geometry = GeometryOf(head.choice);
                files.push_back(std::move(file));
                heads[path] = std::move(head);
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
    const Head& head = heads[first.path];
    const GridGeometry& g = first.geometry;
    const GridWindow& w = window;

    py::list ordered, dates, times;
    for (const SeriesFile& file : files) {
        const TimeSpan time = TimeSpanOf(file.date);
        ordered.append(file.path);
        dates.append(file.date.Text());
        times.append(py::make_tuple(time.value, time.low, time.high));
    }
    py::dict info;
    info["paths"] = ordered;
    info["dates"] = dates;
    info["times"] = times;
    info["header_lines"] = head.lines;
    info["date_source"] = head.dateSource;
    info["grid_reason"] = head.choice.Reason(kPythonTerms);
    info["read_by"] = head.choice.byDeclaration ? "declaration" : "TOMS rules";
    info["geometry"] = DescribeGeometry(g);
    info["product"] = std::string(first.product.Key());
    info["product_source"] = std::string(first.product.SourceText(kPythonTerms));
    // The variable as the cube names and describes it, from the product table.
    info["variable"] = std::string(first.product.GetQuantity().variableName);
    info["long_name"] = first.product.LongName();
    info["units"] = std::string(first.product.udunits);
    info["standard_name"] = std::string(first.product.GetQuantity().standardName);
    info["fill_code"] = first.product.fillCode;
    py::dict crs;
    crs["grid_mapping_name"] = kGridMappingName;
    crs["semi_major_axis"] = kSemiMajorAxis;
    crs["inverse_flattening"] = kInverseFlattening;
    crs["longitude_of_prime_meridian"] = kPrimeMeridian;
    crs["crs_wkt"] = kGridCrsWkt;
    crs["spatial_ref"] = kGridCrsWkt;
    info["crs"] = crs;
    info["lon"] = Centres(g.Longitude(w.firstColumn), g.longitudeStep, w.columnCount);
    info["lat"] = Centres(g.Latitude(w.firstBand), g.latitudeStep, w.bandCount);
    info["lon_step"] = g.longitudeStep;
    info["lat_step"] = g.latitudeStep;
    info["window"] =
        py::make_tuple(w.firstColumn, w.columnCount, w.firstBand, w.bandCount, g.columns, g.bands);
    return info;
}

// The whole file read by its grid, which must still be the one of `window` (first column, columns, first
// band, bands, and the grid's columns and bands) that Describe gave when the file was opened.
using CellWindow = std::tuple<int, int, int, int, int, int>;

GridContents ReadUnchanged(const std::string& path, const GridReadOptions& read, const CellWindow& window) {
    GridContents contents = ReadGridContents(ReadWholeFile(path), path, read);
    if (contents.geometry.columns != std::get<4>(window) || contents.geometry.bands != std::get<5>(window)) {
        throw ConversionError("its grid changed since it was opened (now " +
                              DescribeGeometry(contents.geometry) + ")");
    }
    return contents;
}

// The cells of the window as (lat, lon), south first: the decoded quantities (float32, NaN for a fill
// and a field that is no code), or the codes (int16, kNoCode for a field that is no code).
py::array ReadCells(const std::string& path, const std::string& grid,
                    const std::optional<std::string>& product, const CellWindow& window, bool decode) {
    GridReadOptions read;
    read.mode = ModeOf(grid);
    read.productKey = product;
    const auto [firstColumn, columnCount, firstBand, bandCount, columns, bands] = window;
    const GridWindow w{firstColumn, columnCount, firstBand, bandCount};
    if (firstColumn < 0 || columnCount < 1 || firstColumn + columnCount > columns || firstBand < 0 ||
        bandCount < 1 || firstBand + bandCount > bands) {
        throw py::value_error("the window lies outside its grid");
    }
    const std::vector<py::ssize_t> shape{bandCount, columnCount};
    if (decode) {
        std::vector<float> values = Unlocked(path, [&] {
            const GridContents contents = ReadUnchanged(path, read, window);
            std::vector<float> slice;
            DecodedSlice(contents, w, std::numeric_limits<float>::quiet_NaN(), slice);
            return slice;
        });
        return ArrayOf(std::move(values), shape);
    }
    std::vector<std::int16_t> codes = Unlocked(path, [&] {
        const GridContents contents = ReadUnchanged(path, read, window);
        // A cell holds the index of its field in the decoders' table, the same in every product's decoder;
        // the decoder of no product gives the code of every field of digits, even one that the file's
        // product has no quantity for (a negative erythemal code).
        const CodeDecoder& codes = DecoderFor(Product::Unknown);
        std::vector<std::int16_t> out;
        out.reserve(w.CellCount());
        for (int band = w.firstBand; band < w.firstBand + w.bandCount; ++band) {
            for (int column = w.firstColumn; column < w.firstColumn + w.columnCount; ++column) {
                const DecodedCode& cell =
                    codes.Entry(contents.cells[static_cast<std::size_t>(band) *
                                                   static_cast<std::size_t>(contents.geometry.columns) +
                                               static_cast<std::size_t>(column)]);
                out.push_back(cell.number ? static_cast<std::int16_t>(cell.code) : kNoCode);
            }
        }
        return out;
    });
    return ArrayOf(std::move(codes), shape);
}

// Parses a number of the table; NaN for an empty Value or one that is no number ("***.0").
double NumberOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

// The point table that varnolt-convert writes for the file, as columns: ID, Lon, Lat, Value.
py::dict ReadTable(const std::string& path, bool decode, const std::string& grid,
                   const std::optional<std::string>& product, std::optional<double> west,
                   std::optional<double> east, std::optional<double> south, std::optional<double> north,
                   bool dropFill, bool ignore999) {
    const ReadRequest request = RequestOf(grid, product, std::nullopt, west, east, south, north);
    struct Columns {
        std::vector<std::int64_t> id;
        std::vector<double> lon, lat, value;
    };
    Columns columns = Unlocked(path, [&] {
        const std::string bytes = ReadWholeFile(path);
        ConversionFlags flags;
        flags.BoundsEnabled = request.boxed;
        flags.Ignore999 = ignore999;
        const ConversionBounds bounds{request.west, request.east, request.south, request.north};
        TableRules rules;
        rules.dropFill = dropFill;
        if (decode) {
            rules.decoder = &DecoderFor(ProductOfFile(bytes, path, request.read.productKey).product);
        }
        const GridChoice choice = ChooseGrid(bytes, request.read.mode);
        MemorySink sink;
        {
            PointTableWriter writer(sink);
            ConversionProgress quiet;
            ConvertGridBytes(bytes, choice, bounds, flags, rules, NumberFormat{}, writer, quiet);
            writer.Close();
        }
        // The rows as the writer made them: "ID\tLon\tLat\tValue\r\n", after the header.
        Columns c;
        const std::string_view table(sink.bytes);
        for (std::size_t at = table.find('\n') + 1; at < table.size();) {
            const std::size_t end = table.find('\r', at);
            const std::string_view row = table.substr(at, end - at);
            const std::size_t lonAt = row.find('\t') + 1;
            const std::size_t latAt = row.find('\t', lonAt) + 1;
            const std::size_t valueAt = row.find('\t', latAt) + 1;
            c.id.push_back(static_cast<std::int64_t>(NumberOf(row.substr(0, lonAt - 1))));
            c.lon.push_back(NumberOf(row.substr(lonAt, latAt - 1 - lonAt)));
            c.lat.push_back(NumberOf(row.substr(latAt, valueAt - 1 - latAt)));
            c.value.push_back(NumberOf(row.substr(valueAt)));
            at = end + 2;
        }
        return c;
    });
    const auto rows = static_cast<py::ssize_t>(columns.id.size());
    py::dict table;
    table["ID"] = ArrayOf(std::move(columns.id), {rows});
    table["Lon"] = ArrayOf(std::move(columns.lon), {rows});
    table["Lat"] = ArrayOf(std::move(columns.lat), {rows});
    table["Value"] = ArrayOf(std::move(columns.value), {rows});
    return table;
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
    m.attr("NO_CODE") = kNoCode;
    m.attr("__version__") = VARNOLT_VERSION;
    m.def("describe", &Describe, py::arg("paths"), py::arg("grid") = "auto", py::arg("product") = py::none(),
          py::arg("date") = py::none(), py::arg("west") = py::none(), py::arg("east") = py::none(),
          py::arg("south") = py::none(), py::arg("north") = py::none(),
          "What the heads of grid files say, the files ordered by date as one series: header lines, grid, "
          "product, dates and the cell centres of the window.");
    m.def("read_cells", &ReadCells, py::arg("path"), py::arg("grid"), py::arg("product"), py::arg("window"),
          py::arg("decode"),
          "The cells of a window (first column, columns, first band, bands, and the grid's columns and "
          "bands) as a (lat, lon) array, south first.");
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
          py::arg("ignore_999") = false, "The point table of a grid file as columns ID, Lon, Lat, Value.");
}
