#include "series.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include "product/product.h"
#include "series/cube_layout.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace varnolt::python {

namespace {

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
    if (was.changed != now.changed) {
        return "it was changed or made anew, its time of modification kept";
    }
    return {};
}

// The file read whole by its grid, which must still be the one of `window`, and still the file it was when
// it was opened (`opened`): the same file of the file system, not written to since, whose first lines say
// the same. A file refused by the reader that has also changed says both, the reader's words naming the
// line at fault; one whose first lines say otherwise says what they said and say.
GridContents ReadUnchanged(const std::string& path, GivenBytes given, const TableSettings& read,
                           const Window& window, const std::optional<OpenedFile>& opened,
                           std::string& storage) {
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
        const std::string_view bytes = WholeFile(path, given, storage);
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

}  // namespace

py::array ReadCells(const std::string& path, const std::optional<py::bytes>& contents,
                    const ReadOptions& options, const Window& window,
                    const std::optional<OpenedFile>& opened) {
    const GivenBytes given = ViewOf(contents);
    if (!given) {
        RequireFile(path);
    }
    // The columns may run on past the last column to the first ones (a window across the date line), and
    // be turned (one across 0 degrees from 0 to 360). A Window lies inside its grid, checked when made.
    const GridWindow w{window.firstColumn, window.columnCount, window.firstBand, window.bandCount, 0.0,
                       window.rotation};
    const std::vector<py::ssize_t> shape{window.bandCount, window.columnCount};
    std::int16_t fillCode = kNoCode;
    bool linear = true;
    std::vector<float> quantities;
    std::vector<std::int16_t> codes = Unlocked(path, [&] {
        std::string storage;
        const GridContents grid = ReadUnchanged(path, given, options.settings, window, opened, storage);
        std::vector<std::int16_t> slice;
        const ProductDescription& description = grid.product.Description();
        if (!options.decode) {
            // The decoder of no product gives the code of every field of digits, even one that the file's
            // product has no quantity for (a negative erythemal code).
            slice.resize(w.CellCount());
            CodeSlice(grid, w, DecoderFor(Product::Unknown), kNoCode, slice.data());
        } else if (description.rule == DecodingRule::Linear) {
            fillCode = static_cast<std::int16_t>(grid.product.fillCode);
            slice.resize(w.CellCount());
            CodeSlice(grid, w, grid.Decoder(), fillCode, slice.data());
        } else {
            linear = false;
            DecodedSlice(grid, w, static_cast<float>(cube::kFill), quantities);
        }
        return slice;
    });
    if (!linear) {
        return ArrayOf(std::move(quantities), shape);
    }
    return ArrayOf(std::move(codes), shape);
}

void BindSeries(py::module_& m) {
    m.def("read_cells", &ReadCells, py::arg("path"), py::arg("contents"), py::arg("options"),
          py::arg("window"), py::arg("opened") = py::none(),
          "The cells of a window as a (lat, lon) array, south first, encoded as a CF reader takes them "
          "(options.decode) or the raw codes. With options.date the file's date is the one given; with "
          "`opened` a file that is no longer what it was when it was opened is refused.");
}

}  // namespace varnolt::python
