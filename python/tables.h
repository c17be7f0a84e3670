// The point table of a grid file as columns of numbers, for varnolt.read_table: the rows varnolt-convert
// writes, in their order, and what the table is of.
#pragma once

#include <optional>
#include <string>

#include "module_support.h"
#include "read_options.h"

namespace varnolt::python {

// The table as columns ID, Lon, Lat, Value (NumPy arrays), and what it is of: product, units, date, grid,
// the file and, for decoded values of a file of no named product with many zeros, the hint that 0 may be
// a fill (which also warns).
py::tuple ReadTable(const std::string& path, const std::optional<py::bytes>& contents,
                    const ReadOptions& options);

// varnolt._varnolt.read_table().
void BindTables(py::module_& m);

}  // namespace varnolt::python
