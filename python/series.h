// The cells of one step of a series, for the arrays of the xarray backend: a file read whole when one of
// its cells is first needed, which must still be the file it was when it was opened (describe.h).
#pragma once

#include <optional>
#include <string>

#include "describe.h"
#include "module_support.h"
#include "read_options.h"

namespace varnolt::python {

// The cells of the window as (lat, lon), south first. Encoded (options.decode), as a CF reader takes them:
// for a product of a linear rule its codes (int16), the fill code for a fill and for a field that is no
// code; for another rule the quantities (float32), the cubes' fill for those. Not encoded: the codes of
// every field of digits (int16), kNoCode for a field that is no code.
py::array ReadCells(const std::string& path, const std::optional<py::bytes>& contents,
                    const ReadOptions& options, const Window& window,
                    const std::optional<OpenedFile>& opened);

// varnolt._varnolt.read_cells().
void BindSeries(py::module_& m);

}  // namespace varnolt::python
