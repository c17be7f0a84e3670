// varnolt._varnolt: the grid reader and the point table of the conversion library for Python. The xarray
// backend (varnolt/xarray_backend.py) and varnolt.read_table are built on these calls; nothing of a grid
// file is parsed in Python. Every failure that a file causes leaves as a ValueError whose message names
// the file (and the line, where one is at fault); the interpreter itself never sees a C++ exception.
//
// The module in parts: the options of a reading (read_options), what the heads of files say for a
// Dataset (describe), the cells of a step of a series (series) and point tables (tables); this file makes
// the module of them, with its constants. The stub varnolt/_varnolt.pyi gives the same names with their
// types.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <string_view>
#include <vector>

#include "describe.h"
#include "files/input_loading.h"
#include "grid/grid_reading.h"
#include "module_support.h"
#include "product/product.h"
#include "read_options.h"
#include "series.h"
#include "series/cube_layout.h"
#include "tables.h"
#include "varnolt_version.h"

namespace varnolt::python {

namespace {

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
    layout["crs_value"] = cube::kCrsValue;
    layout["input_file"] = py::make_tuple(cube::kInputFile.name, cube::kInputFile.value);
    layout["input_first_line"] = py::make_tuple(cube::kInputFirstLine.name, cube::kInputFirstLine.value);
    return layout;
}

}  // namespace

}  // namespace varnolt::python

PYBIND11_MODULE(_varnolt, m) {
    using namespace varnolt::python;
    m.doc() = "The grid reader of Varnolt Converter (TOMS and OMI gridded text files).";
    AddFailures(m);
    m.attr("NO_CODE") = kNoCode;
    m.attr("CUBE_LAYOUT") = CubeLayout();
    m.attr("__version__") = VARNOLT_VERSION;
    m.attr("MAX_INPUT_BYTES") = varnolt::kMaxInputBytes;
    m.attr("INPUT_TOO_LARGE") = varnolt::InputTooLargeText();
    BindReadOptions(m);
    BindDescribe(m);
    BindSeries(m);
    BindTables(m);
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
    m.def(
        "looks_like_grid",
        [](const py::bytes& head) {
            try {
                return varnolt::RecogniseGridHead(std::string_view(head)) != varnolt::GridHead::None;
            } catch (const std::exception&) {
                return false;
            }
        },
        py::arg("head"),
        "Whether the first bytes of a file (its first four lines) look like a grid file's: lines 2 and 3 "
        "begin a grid declaration, or the first line is text and the fourth a full data line by the TOMS "
        "rules.");
}
