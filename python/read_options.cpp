/*
 * Turns the keyword arguments of a Python reading into the settings the conversion library takes,
 * and exposes them as a Python class. The constructor bound at the end stores the arguments as
 * given, then Convert checks them and derives `settings` from them before Python receives the
 * object. A failed check raises ValueError, so no half-converted object reaches Python. The named
 * attributes are read-only there, which keeps them in step with the settings derived from them.
 */
#include "read_options.h"

#include <pybind11/stl.h>

#include <array>

#include "base/number_format.h"
#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "product/product.h"

namespace varnolt::python {

std::string UnknownProductText(const std::string& key) {
    return "unknown product '" + key + "' (known: " + std::string(ProductKeys()) + ")";
}

// Checks run in the order grid, product, date, box, and the first failure throws, so a call with
// several bad options hears of one. The first three come before `settings` is touched; a refused
// box leaves it partly filled.
void Convert(ReadOptions& options) {
    const std::optional<GridMode> mode = GridModeNamed(options.grid);
    if (!mode) {
        throw py::value_error("grid must be 'auto', 'toms' or 'header', not '" + options.grid + "'");
    }
    // No product given passes: the setting then stays empty.
    if (options.product && !ProductByKey(*options.product)) {
        throw py::value_error(UnknownProductText(*options.product));
    }
    // Past this block an empty date can only mean that none was given, since text that does not
    // parse throws.
    std::optional<GridDate> date;
    if (options.date) {
        date = ParseGivenDate(*options.date);
        if (!date) {
            throw py::value_error("date must be " + GivenDateForms() + ", not '" + *options.date + "'");
        }
    }
    TableSettings& table = options.settings;
    // Starting from the defaults keeps a repeated call from inheriting a box set by an earlier
    // one.
    table = TableSettings{};
    table.grid = *mode;
    table.product = options.product;
    table.date = date;
    table.longitudesFrom0To360 = options.lon0To360;
    table.decode = options.decode;
    table.dropFill = options.dropFill;
    table.ignore999 = options.ignore999;
    std::array<BoxSide, 4> sides{BoxSide{"west", options.west, {}}, BoxSide{"east", options.east, {}},
                                 BoxSide{"south", options.south, {}}, BoxSide{"north", options.north, {}}};
    // A side that was not given keeps no value and an empty text.
    for (BoxSide& side : sides) {
        if (side.value) {
            side.text = DegreesText(*side.value, DegreeForm::Shortest);
        }
    }
    // Failure comes back as text, not as an exception; an empty string means the box was accepted.
    if (const std::string problem = SetTableBox(table, sides); !problem.empty()) {
        throw py::value_error(problem);
    }
}

void BindReadOptions(py::module_& m) {
    py::class_<ReadOptions> options(
        m, "ReadOptions",
        "The options of a reading as varnolt.read_table and the xarray backend pass them to the reader, "
        "checked when made: ValueError names the one at fault. Every one is a keyword with the default of "
        "the public functions.");
    // The names and defaults pair with the lambda's parameters by position, so a new option goes
    // at the same place in both lists.
    options
        .def(py::init([](std::string grid, std::optional<std::string> product,
                         std::optional<std::string> date, std::optional<double> west,
                         std::optional<double> east, std::optional<double> south, std::optional<double> north,
                         bool lon0To360, bool decode, bool dropFill, bool ignore999) {
                 // Filled by position in the order ReadOptions declares its fields. The four sides
                 // share one type and so do the four flags, so swapping two would still compile.
                 // The last, empty entry is `settings`, which Convert fills.
                 ReadOptions made{
                     std::move(grid), std::move(product), std::move(date), west,     east,      south,
                     north,           lon0To360,          decode,          dropFill, ignore999, {}};
                 Convert(made);
                 return made;
             }),
             py::kw_only(), py::arg("grid") = "auto", py::arg("product") = py::none(),
             py::arg("date") = py::none(), py::arg("west") = py::none(), py::arg("east") = py::none(),
             py::arg("south") = py::none(), py::arg("north") = py::none(), py::arg("lon_0_360") = false,
             py::arg("decode") = true, py::arg("drop_fill") = false, py::arg("ignore_999") = false)
        .def_readonly("grid", &ReadOptions::grid,
                      "How the grid is chosen: 'auto' (the declaration of a file that has one, else the TOMS "
                      "grid), 'toms' or 'header'.")
        .def_readonly("product", &ReadOptions::product,
                      "The product every file is read as (a key: 'ozone', 'aerosol', 'reflectivity', "
                      "'erythemal', 'unknown'), or None for each file's own.")
        .def_readonly("date", &ReadOptions::date,
                      "The date of the one file, 'YYYY-MM-DD' or 'YYYY-MM', in place of its own; or None.")
        .def_readonly("west", &ReadOptions::west, "The west side of the box, -180 to 360 degrees, or None.")
        .def_readonly("east", &ReadOptions::east, "The east side of the box, -180 to 360 degrees, or None.")
        .def_readonly("south", &ReadOptions::south, "The south side of the box, -90 to 90 degrees, or None.")
        .def_readonly("north", &ReadOptions::north, "The north side of the box, -90 to 90 degrees, or None.")
        .def_readonly("lon_0_360", &ReadOptions::lon0To360, "Longitudes from 0 to 360 degrees.")
        .def_readonly("decode", &ReadOptions::decode, "The quantities the codes stand for, else the codes.")
        .def_readonly("drop_fill", &ReadOptions::dropFill, "A table leaves out the product's fill cells.")
        .def_readonly("ignore_999", &ReadOptions::ignore999, "A table leaves out the cells that hold 999.");
    AddValueMethods(options, ValueTraits{true, true, true});
}

}  // namespace varnolt::python
