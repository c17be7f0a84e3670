// The options of a reading, as one typed object that crosses from Python into the extension: what
// varnolt.read_table and the xarray backend were asked for, checked and converted once, when it is made,
// into what the conversion library takes.
#pragma once

#include <optional>
#include <string>

#include "module_support.h"
#include "table/grid_contents.h"
#include "table/table_conversion.h"

namespace varnolt::python {

struct ReadOptions {
    // As given, which the Python object shows and pickles.
    std::string grid = "auto";
    std::optional<std::string> product;
    std::optional<std::string> date;
    std::optional<double> west;
    std::optional<double> east;
    std::optional<double> south;
    std::optional<double> north;
    bool lon0To360 = false;
    bool decode = true;
    bool dropFill = false;
    bool ignore999 = false;

    // As the conversion library takes them: the one settings of every entry into it, for the reading of a
    // grid (its mode, product and date) and for a table (its box by the tool's rule, across the date line
    // as --west 170 --east -170 or --east 190 take it, and its filters).
    TableSettings settings;
};

// Why a product key that names no product is refused, for every object that takes one.
std::string UnknownProductText(const std::string& key);

// Checks the options as given and converts them: ValueError naming the option at fault and what it takes.
void Convert(ReadOptions& options);

// varnolt._varnolt.ReadOptions.
void BindReadOptions(py::module_& m);

}  // namespace varnolt::python
