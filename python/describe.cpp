/*
 * Turns the heads of a list of grid files into one immutable summary of a date-ordered series, and
 * gives it to Python together with the window of cells and the record of each file at opening.
 * Describe reads and checks the files with the interpreter lock released, orders them, takes the
 * window on the earliest one's grid, and then fills the Python arrays and dicts with the lock held
 * again. MakeDescription, MakeOpenedFile and Check guard the other way in, where Python code
 * builds the same values itself, so that both ways yield parts that agree. Arrays are frozen and
 * dicts are copied on the way in and out, which keeps a Description as it was made. BindDescribe
 * registers the three classes and the describe() call.
 */
#include "describe.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "files/input_loading.h"
#include "grid/grid_reading.h"
#include "product/grid_date.h"
#include "product/product.h"
#include "product/zero_fill.h"
#include "series/cube_attributes.h"
#include "series/cube_layout.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace varnolt::python {

namespace {

// The identity of a file of the file system when it is opened; none for one given by its bytes.
std::optional<platform::FileIdentity> IdentityAtOpening(const std::string& path, GivenBytes given) {
    // Describe calls this before it reads the file's contents. A file replaced between the two
    // steps then carries an identity older than its contents, so a later comparison shows the
    // change instead of hiding it.
    platform::FileIdentity identity;
    // Given bytes end the test at once, so the path is not looked up for them: it is then just a
    // name. A file that cannot be identified is no error here either; it goes on without an
    // identity.
    if (given || !platform::IdentifyFile(path, identity)) {
        return std::nullopt;
    }
    return identity;
}

// The first line without the blanks around it, as the cube keeps it per step.
std::string TrimmedFirstLine(const std::vector<std::string>& lines) {
    // A file without lines counts as one with an empty first line, and the result is empty text.
    std::string_view firstLine = lines.empty() ? std::string_view() : std::string_view(lines[0]);
    // For a line of nothing but blanks the search returns npos, which the minimum cuts down to the
    // line's length, so that everything is removed. Passing npos on to remove_prefix would be
    // undefined.
    firstLine.remove_prefix(std::min(firstLine.find_first_not_of(' '), firstLine.size()));
    // On an empty rest find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an
    // empty text. For "  AB  " the step before leaves "AB  ", the last non-blank is at 1, and the
    // first 2 characters are kept. Only spaces count as blanks; a tab stays.
    firstLine = firstLine.substr(0, firstLine.find_last_not_of(' ') + 1);
    return std::string(firstLine);
}

// The window of the options in a grid: the whole grid, or the cells inside the box, as the tool's cube
// takes them (across the date line on a grid that goes round), its longitudes from 0 to 360 degrees when
// asked.
GridWindow WindowOf(const ReadOptions& options, const GridGeometry& geometry) {
    // The box or the whole grid is chosen first and turned to 0 to 360 afterwards, because the
    // turn works on the columns already selected.
    GridWindow window = options.settings.boundsEnabled ? WindowInside(geometry, options.settings.bounds)
                                                       : WholeGrid(geometry);
    if (options.settings.longitudesFrom0To360) {
        window = From0To360(geometry, window);
    }
    // A box can fall between cell centres or outside the grid. Refusing it here means that the
    // code after it can count on a window of at least one cell. Describe catches the error and
    // adds the earliest file's path.
    if (window.CellCount() == 0) {
        throw ConversionError(NoCellInBox(geometry));
    }
    return window;
}

// An array that cannot be written to, so that a Description stays what describe() found.
template <typename T>
py::array_t<T> Frozen(py::array_t<T> values) {
    // The flag is set on the NumPy array itself, not on a copy, so every other handle to the same
    // array becomes read-only too. Values must therefore be written before this call:
    // mutable_data() throws on a frozen array.
    values.attr("setflags")(py::arg("write") = false);
    return values;
}

// A new dict of the same items.
py::dict CopyOf(const py::dict& items) {
    // The copy is shallow: the dict is new, its keys and values are shared. That is enough for the
    // texts and numbers kept here, which Python cannot change in place.
    PyObject* copy = PyDict_Copy(items.ptr());
    if (copy == nullptr) {
        throw py::error_already_set();
    }
    // PyDict_Copy returns a new reference, and steal takes it over without counting it again;
    // borrowing it would leak the dict.
    return py::reinterpret_steal<py::dict>(copy);
}

// Evenly spaced centres, frozen once they are filled. With first -89.5, step 1 and count 180 the
// values run from -89.5 to -89.5 + 179 = 89.5.
py::array_t<double> Centres(double first, double step, int count) {
    py::array_t<double> centres(count);
    double* out = centres.mutable_data();
    for (int i = 0; i < count; ++i) {
        // Multiplying from the first centre keeps the rounding error of each value small; adding
        // the step again and again would let it build up over the grid.
        out[i] = first + i * step;
    }
    return Frozen(std::move(centres));
}

// Whether the zeros of a file may have to be counted, which needs the whole file: when neither the options
// nor its name tell its product (its first line may still do).
bool MayCountZeros(const std::string& path, const ReadOptions& options) {
    // The empty first line leaves just the name to go by, so this can be asked before the file is
    // read. A true answer costs a whole read even if the first line then names the product.
    return !options.settings.product && ProductUnnamed(RecogniseProduct({}, path));
}

}  // namespace

// Throws a ValueError for the first rule that the window breaks. The order matters: the grid's
// size is checked first, since the later ranges and messages use columns - 1 and bands - 1, and
// the rotation comes last because its range depends on a valid column count.
void Check(const Window& w) {
    const auto refuse = [](const std::string& what) { throw py::value_error("the window " + what); };
    const auto text = [](int value) { return std::to_string(value); };
    if (w.columns < 1 || w.bands < 1) {
        refuse("needs a grid of at least 1 x 1 cells, not " + text(w.columns) + " x " + text(w.bands));
    }
    if (w.firstColumn < 0 || w.firstColumn >= w.columns) {
        refuse("starts at first_column " + text(w.firstColumn) + ", outside the grid's columns 0 to " +
               text(w.columns - 1));
    }
    // The sum of first column and count is deliberately not limited, as columns may wrap. On a
    // grid of 288 columns, a window of 20 from column 280 takes 280 to 287 and then 0 to 11. A
    // count above 288 would take some column twice.
    if (w.columnCount < 1 || w.columnCount > w.columns) {
        refuse("has column_count " + text(w.columnCount) + "; the grid has " + text(w.columns) +
               " columns (a window runs across the date line, never round twice)");
    }
    if (w.firstBand < 0 || w.firstBand >= w.bands) {
        refuse("starts at first_band " + text(w.firstBand) + ", outside the grid's bands 0 to " +
               text(w.bands - 1));
    }
    // Bands do not wrap at a pole, so here the end counts as well: of 180 bands, 10 from band 170
    // fit exactly, and 11 are refused.
    if (w.bandCount < 1 || w.firstBand + w.bandCount > w.bands) {
        refuse("has band_count " + text(w.bandCount) + " from first_band " + text(w.firstBand) +
               "; the grid has " + text(w.bands) + " bands");
    }
    // A turn by the full column count would equal no turn, so the range stops one short of it and
    // each window has a single way to be written.
    if (w.rotation < 0 || w.rotation >= w.columnCount) {
        refuse("has rotation " + text(w.rotation) + "; it turns its " + text(w.columnCount) +
               " columns by 0 to " + text(w.columnCount - 1));
    }
}

Description Describe(const std::vector<std::string>& paths,
                     const std::vector<std::optional<py::bytes>>& contents, const ReadOptions& options) {
    // The code below takes files.front() and files.back(), which need at least one file.
    if (paths.empty()) {
        throw py::value_error("no file to open");
    }
    // The loop reads given[i] for each path, so a shorter list would be read past its end.
    if (contents.size() != paths.size()) {
        throw py::value_error("one entry of contents per file");
    }
    // One date applied to several files would give them all the same place in the series.
    if (options.date && paths.size() > 1) {
        throw py::value_error("date= gives the date of one file; the files of a series give their own");
    }
    // Built while the interpreter lock is still held, because it reaches into Python objects. The
    // reading loop then works on these views alone.
    std::vector<GivenBytes> given;
    for (const std::optional<py::bytes>& bytes : contents) {
        given.push_back(ViewOf(bytes));
    }
    // Per path: the header lines, the hint about zeros and the identity at opening.
    struct Head {
        // Owned copies, since the buffer that the lines are cut from lasts for one turn of the
        // loop and may be replaced within it.
        std::vector<std::string> lines;
        std::string zeroHint;
        std::optional<platform::FileIdentity> identity;
    };
    // Keyed by path and not by position, because OrderSeries moves the entries of files and an
    // index would then point to another file's head.
    std::map<std::string, Head> heads;
    std::vector<SeriesFile> files;
    // Declared outside the block so that it can be worked out without the lock and still be used
    // for the Python objects afterwards.
    GridWindow window;
    {
        // Other Python threads can run while files are read. Until the end of this block no Python
        // object may be made or touched; the lock is taken again when the block is left, by an
        // exception too.
        py::gil_scoped_release unlocked;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            try {
                Head& head = heads[path];
                head.identity = IdentityAtOpening(path, given[i]);
                // Each file is read once: whole where it is given, or where its zeros may have to be
                // counted; else its first lines. A first line that names two products on a file whose name
                // names one is the one case read whole after its head.
                std::string storage;
                // `storage` owns what is loaded from disk and `bytes` looks into it, so `storage`
                // has to outlive each use of `bytes` in this turn.
                bool whole = given[i] || MayCountZeros(path, options);
                std::string_view bytes =
                    whole ? WholeFile(path, given[i], storage) : (storage = LoadHead(path));
                // Replaces the head by the whole file, at most once: further calls do nothing.
                // Views cut from the earlier bytes may be invalid afterwards, which is one more
                // reason why the header lines are copied before it can run.
                const auto readWhole = [&] {
                    if (!whole) {
                        bytes = WholeFile(path, given[i], storage);
                        whole = true;
                    }
                };
                for (const std::string_view line : LeadingLines(bytes, 3)) {
                    head.lines.emplace_back(line);
                }
                try {
                    // Works from the head alone where the file was not read whole. It adds the
                    // entry that files.back() refers to below.
                    files.push_back(DescribeSeriesFile(bytes, path, options.settings));
                } catch (const ConversionError& error) {
                    // A file that is no grid at all says so before it says it has no date.
                    if (error.Cause().what == Failure::NoDate) {
                        // The full parse is run for its errors only. If it throws, that error
                        // takes the place of the missing date; if it succeeds, the file is a grid
                        // and the original error goes on from the `throw` below. Both reach the
                        // outer handler.
                        readWhole();
                        ReadGridContents(bytes, path, options.settings);
                    }
                    throw;
                }
                // Quantities of a product nobody named: 0 is one, though many zeros may be a fill. Such a
                // file's zeros are counted, so that the opening says so.
                if (ProductUnnamed(files.back().product)) {
                    // Does nothing for a file that is already whole, which is the usual case here:
                    // an unnamed product was mostly foreseen by MayCountZeros.
                    readWhole();
                    // The parsed cells are dropped at once and just the text of the hint is kept,
                    // so memory does not grow with the cells of the series.
                    head.zeroHint =
                        ReadGridContents(bytes, path, options.settings).ZeroFillHint(true, kNamingOzone);
                    // An empty hint has to stay empty, as that is how a Description says that
                    // there is no warning; the path is put before real ones only.
                    if (!head.zeroHint.empty()) {
                        head.zeroHint = "'" + path + "': " + head.zeroHint;
                    }
                }
            } catch (const ConversionError& error) {
                // The single place where a fault of one file gets its path and the wording for
                // Python, whether it came from the date, the grid or the count of zeros.
                throw FileError(path, error.Worded(kPythonTerms));
            }
        }
        try {
            // Has to come before the window is taken and before first and last files are used,
            // since both rely on the order by date.
            OrderSeries(files, SeriesGrids::Same);
        } catch (const ConversionError& error) {
            // No path is passed here, unlike in the handlers around it: the files are compared
            // with one another, so the fault need not lie in a single one.
            throw FileError(error.Worded(kPythonTerms));
        }
        // The box is taken on the grid of the series, which its earliest file names.
        try {
            window = WindowOf(options, files.front().geometry);
        } catch (const ConversionError& error) {
            throw FileError(files.front().path, error.Worded(kPythonTerms));
        }
    }
    // References into `files` and `window`; neither is changed from here on.
    const SeriesFile& first = files.front();
    const GridGeometry& g = first.geometry;
    const GridWindow& w = window;

    Description d;
    d.times = py::array_t<double>({static_cast<py::ssize_t>(files.size()), py::ssize_t{3}});
    // The array is stored row by row, so one pointer walking through it fills time, low and high
    // of file i at positions 3i, 3i + 1 and 3i + 2. The loop must write exactly three values per
    // file to stay in step.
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
        // Date, product and grid are those of this file, not of the earliest one, because each
        // file is later compared with its own record.
        d.opened.push_back(OpenedFile{file.date.Text(), std::string(file.product.Key()),
                                      DescribeGeometry(file.geometry), head.identity});
    }
    // Frozen only now, after the last write through `times`.
    d.times = Frozen(std::move(d.times));
    d.headerLines = heads[first.path].lines;
    for (const cube::GlobalAttribute& attribute :
         cube::GlobalAttributes(first, files.back(), files.size(), d.headerLines, kPythonTerms)) {
        // The name is a std::string here, while the dict takes a C string or a Python object as
        // key, hence the py::str.
        d.attributes[py::str(attribute.name)] = attribute.value;
    }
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
    // Set apart from the factor, because a linear product with scale 0 is still linear although it
    // gets no factor.
    d.linear = description.rule == DecodingRule::Linear;
    if (d.linear && description.scale != 0) {
        // The scale is a power of ten: -3 gives the factor 0.001, so code 250 stands for 0.25.
        // Scale 0 would give 1, and the factor is then left unset, which Python sees as None.
        d.scaleFactor = std::pow(10.0, description.scale);
    }
    // The variable's attributes and the grid mapping as a cube has them.
    const std::string units(first.product.udunits);
    // Named strings rather than temporaries: the attributes are handled as C strings, and text
    // they point to must last through the loop below.
    const std::string standardName(first.product.GetQuantity().standardName);
    for (const cube::TextAttribute& attribute :
         cube::VariableAttributes(d.longName.c_str(), units.c_str(), standardName.c_str(), "")) {
        // An attribute without text is left out, as in the cube, instead of appearing as an empty
        // one.
        if (*attribute.value != '\0') {
            d.attrs[attribute.name] = attribute.value;
        }
    }
    for (const cube::CrsAttribute& attribute : cube::kCrsAttributes) {
        // A null text marks a numeric attribute, so the pointer has to be tested before either
        // member is used.
        if (attribute.text != nullptr) {
            d.crs[attribute.name] = attribute.text;
        } else {
            d.crs[attribute.name] = attribute.number;
        }
    }
    // The window's longitudes run on eastwards, past 180 where it crosses the date line; from 0 to 360 one
    // across 0 degrees is turned to start east of 0, so that they rise and stay below 360.
    const std::vector<double> longitudes = WindowLongitudes(g, w);
    // Without a base object the array copies the values, so it does not depend on the local
    // vector.
    d.lon = Frozen(py::array_t<double>(static_cast<py::ssize_t>(longitudes.size()), longitudes.data()));
    d.lat = Centres(g.Latitude(w.firstBand), g.latitudeStep, w.bandCount);
    d.lonStep = g.longitudeStep;
    d.latStep = g.latitudeStep;
    // The fields are all integers and filled by position, so a swapped pair would compile
    // unnoticed. The window's four numbers come first, then the size of the whole grid, then the
    // rotation.
    d.window = Window{w.firstColumn, w.columnCount, w.firstBand, w.bandCount, g.columns, g.bands, w.rotation};
    return d;
}

namespace {

using Identity = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>;

// Makes the record from Python values, as unpickling or a caller's own code needs it, and refuses
// a date or product that Describe could not have produced.
OpenedFile MakeOpenedFile(std::string date, const std::string& product, std::string grid,
                          const std::optional<Identity>& identity) {
    // The parsed date is used as a test only; the text is stored as given. It is moved later,
    // after this message can no longer need it.
    if (!ParseGivenDate(date)) {
        throw py::value_error("date must be " + GivenDateForms() + ", not '" + date + "'");
    }
    const std::optional<ProductInfo> named = ProductByKey(product);
    if (!named) {
        throw py::value_error(UnknownProductText(product));
    }
    // The key is taken from the product found and not from the argument, so that records of the
    // same product hold the same text and compare equal.
    OpenedFile opened{std::move(date), std::string(named->Key()), std::move(grid), std::nullopt};
    if (identity) {
        // The order of the tuple is the order in which the identity property hands it out;
        // changing one without the other would mix up the numbers of a record made again from its
        // own values.
        const auto& [device, file, size, modified, changed] = *identity;
        opened.identity = platform::FileIdentity{device, file, size, modified, changed};
    }
    return opened;
}

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A Description made from Python: its parts must agree with one another as describe() makes them.
Description MakeDescription(std::vector<std::string> names, std::vector<std::string> dates,
                            const Array& times, std::vector<std::string> firstLines,
                            std::vector<std::string> headerLines, std::string dateSource,
                            std::string gridReason, std::string readBy, std::string geometry,
                            const std::string& product, std::string productSource, std::string variable,
                            std::string longName, int fillCode, bool linear,
                            std::optional<double> scaleFactor, const py::dict& attrs, const py::dict& crs,
                            const py::dict& attributes, const Array& lon, const Array& lat, double lonStep,
                            double latStep, const Window& window, std::vector<OpenedFile> opened,
                            std::vector<std::string> zeroHints) {
    // Taken before the names are moved into the result, and the measure for the other lists.
    const std::size_t steps = names.size();
    const auto refuse = [](const std::string& what) { throw py::value_error("a Description " + what); };
    if (steps == 0) {
        refuse("describes at least one file");
    }
    // For 3 names and 2 dates the message reads "holds one of dates for each of its 3 names, not
    // 2".
    const auto perStep = [&](const char* name, std::size_t size) {
        if (size != steps) {
            refuse("holds one of " + std::string(name) + " for each of its " + std::to_string(steps) +
                   " names, not " + std::to_string(size));
        }
    };
    perStep("dates", dates.size());
    perStep("first_lines", firstLines.size());
    perStep("opened", opened.size());
    perStep("zero_hints", zeroHints.size());
    // The number of dimensions is tested first, because asking a one-dimensional array for
    // shape(1) throws an error of its own instead of this message.
    if (times.ndim() != 2 || static_cast<std::size_t>(times.shape(0)) != steps || times.shape(1) != 3) {
        refuse("holds times of shape (" + std::to_string(steps) + ", 3): a time and its bounds per file");
    }
    // The window's own ranges were checked when it was constructed in Python; what remains is that
    // the axes match its counts.
    if (lon.ndim() != 1 || lon.shape(0) != window.columnCount || lat.ndim() != 1 ||
        lat.shape(0) != window.bandCount) {
        refuse("holds a longitude per column and a latitude per band of its window (" +
               std::to_string(window.columnCount) + " and " + std::to_string(window.bandCount) + ")");
    }
    const std::optional<ProductInfo> named = ProductByKey(product);
    if (!named) {
        refuse("names a product that is none: " + UnknownProductText(product));
    }
    // Array accepts a fitting NumPy array without converting it, so `values` may be the caller's
    // own. Without the copy, freezing would make that array read-only for the caller, and other
    // views of it could still change the Description.
    const auto frozenCopy = [](const Array& values) {
        return Frozen(py::array_t<double>(py::array::ensure(values.attr("copy")())));
    };
    // Filled by position, so this list must follow the order of the struct's fields; several
    // neighbours share a type and would swap silently. The dicts are copied for the same reason as
    // the arrays.
    return Description{std::move(names),
                       std::move(dates),
                       frozenCopy(times),
                       std::move(firstLines),
                       std::move(headerLines),
                       std::move(dateSource),
                       std::move(gridReason),
                       std::move(readBy),
                       std::move(geometry),
                       std::string(named->Key()),
                       std::move(productSource),
                       std::move(variable),
                       std::move(longName),
                       fillCode,
                       linear,
                       scaleFactor,
                       CopyOf(attrs),
                       CopyOf(crs),
                       CopyOf(attributes),
                       frozenCopy(lon),
                       frozenCopy(lat),
                       lonStep,
                       latStep,
                       window,
                       std::move(opened),
                       std::move(zeroHints)};
}

// Uses the first and last date, which exist because both makers of a Description insist on at
// least one file and one date per file. A single file shows its one date, a series the range.
std::string DescriptionText(const Description& d) {
    const std::string files = d.names.size() == 1 ? "1 file, " + d.dates.front()
                                                  : std::to_string(d.names.size()) + " files, " +
                                                        d.dates.front() + " to " + d.dates.back();
    return "<Description of " + files + ": " + d.product + " as " + d.variable + " on " + d.geometry +
           ", a window of " + std::to_string(d.window.columnCount) + " x " +
           std::to_string(d.window.bandCount) + " cells>";
}

}  // namespace

// Window and OpenedFile are registered before Description, so that the signatures pybind11 writes
// into the help texts show their Python names.
void BindDescribe(py::module_& m) {
    py::class_<Window> window(m, "Window",
                              "The cells of each file that a Dataset reads: a block of whole bands, whose "
                              "columns may run on past the grid's last column to its first ones (across the "
                              "date line). A value: equal windows compare equal and hash alike.");
    window
        .def(py::init([](int firstColumn, int columnCount, int firstBand, int bandCount, int columns,
                         int bands, int rotation) {
                 const Window made{firstColumn, columnCount, firstBand, bandCount, columns, bands, rotation};
                 // Checked inside the constructor, so that Python code cannot obtain an invalid
                 // window from it.
                 Check(made);
                 return made;
             }),
             py::arg("first_column"), py::arg("column_count"), py::arg("first_band"), py::arg("band_count"),
             py::arg("columns"), py::arg("bands"), py::arg("rotation") = 0,
             "A window of `column_count` columns from `first_column` and `band_count` bands from "
             "`first_band` of a grid of `columns` x `bands` cells; ValueError when it does not lie inside "
             "the grid.")
        .def_readonly("first_column", &Window::firstColumn,
                      "The grid's column the window starts at, counted from 0 at the grid's west edge.")
        .def_readonly("column_count", &Window::columnCount,
                      "How many columns the window holds, at most the grid's (it may run on past the last "
                      "column to the first ones).")
        .def_readonly("first_band", &Window::firstBand,
                      "The grid's band the window starts at, counted from 0 at the south.")
        .def_readonly("band_count", &Window::bandCount, "How many bands the window holds, northwards.")
        .def_readonly("columns", &Window::columns, "The columns of the whole grid.")
        .def_readonly("bands", &Window::bands, "The bands of the whole grid.")
        .def_readonly("rotation", &Window::rotation,
                      "With longitudes from 0 to 360, a window across 0 degrees starts this many of its "
                      "columns after first_column and runs round to it, so that its longitudes rise; 0 to "
                      "column_count - 1.");
    AddValueMethods(window, ValueTraits{});

    py::class_<OpenedFile> opened(
        m, "OpenedFile",
        "What a file was when it was opened: reading its cells later refuses a file "
        "that is no longer that. A value: equal ones compare equal and hash alike.");
    opened
        .def(py::init(&MakeOpenedFile), py::arg("date"), py::arg("product"), py::arg("grid"),
             py::arg("identity") = py::none(),
             "What a file was when it was opened; ValueError for a date that is neither a day YYYY-MM-DD nor "
             "a month YYYY-MM, or a product that is no key of one.")
        .def_readonly("date", &OpenedFile::date,
                      "The file's date, 'YYYY-MM-DD' for a day, 'YYYY-MM' for a month.")
        .def_readonly("product", &OpenedFile::product,
                      "The key of the file's product: 'ozone', 'aerosol', 'reflectivity', 'erythemal' or "
                      "'unknown'.")
        .def_readonly("grid", &OpenedFile::grid,
                      "The file's grid in words: '288 x 180 cells of 1.25 x 1 degrees from 179.375 W, 89.5 "
                      "S'.")
        .def_property_readonly(
            "identity",
            [](const OpenedFile& o) -> std::optional<Identity> {
                if (!o.identity) {
                    return std::nullopt;
                }
                // Same order as MakeOpenedFile unpacks, so the value can be passed straight back
                // as `identity`.
                return Identity{o.identity->device, o.identity->file, o.identity->size, o.identity->modified,
                                o.identity->changed};
            },
            "For a file of the file system, (device, file number, size in bytes, time written, time changed) "
            "as the system said them at opening; None for a file given by its bytes.");
    AddValueMethods(opened, ValueTraits{});

    py::class_<Description> description(
        m, "Description",
        "What the heads of grid files say, the files ordered by date as one series: everything a Dataset "
        "needs but the cells. Made by describe(); compares equal to one of the same fields, and pickles.");
    // The argument names are matched to MakeDescription's parameters by position and equal the
    // property names below. Read-only properties merely stop rebinding; the contents are protected
    // by frozen arrays, by dicts copied on each access, and by lists that pybind11 builds anew
    // from the C++ vectors.
    description
        .def(py::init(&MakeDescription), py::arg("names"), py::arg("dates"), py::arg("times"),
             py::arg("first_lines"), py::arg("header_lines"), py::arg("date_source"), py::arg("grid_reason"),
             py::arg("read_by"), py::arg("geometry"), py::arg("product"), py::arg("product_source"),
             py::arg("variable"), py::arg("long_name"), py::arg("fill_code"), py::arg("linear"),
             py::arg("scale_factor"), py::arg("attrs"), py::arg("crs"), py::arg("attributes"), py::arg("lon"),
             py::arg("lat"), py::arg("lon_step"), py::arg("lat_step"), py::arg("window"), py::arg("opened"),
             py::arg("zero_hints"),
             "A Description of the fields given; ValueError when they disagree (one of dates, first_lines, "
             "opened and zero_hints and a row of times per name, a longitude per column and a latitude per "
             "band of the window).")
        .def_readonly("names", &Description::names, "The files' names, in the order of their dates.")
        .def_readonly("dates", &Description::dates, "Each file's date, 'YYYY-MM-DD' or 'YYYY-MM'.")
        .def_readonly("times", &Description::times,
                      "Per file, its time and the bounds of the day or month it stands for, in days since "
                      "1970-01-01: an array of shape (files, 3), read-only.")
        .def_readonly("first_lines", &Description::firstLines,
                      "Each file's first line, without the blanks around it.")
        .def_readonly("header_lines", &Description::headerLines,
                      "The first three lines of the earliest file.")
        .def_readonly("date_source", &Description::dateSource,
                      "Where the earliest file's date came from: 'first line', 'file name', 'date option'.")
        .def_readonly("grid_reason", &Description::gridReason, "Why the grid was chosen, in words.")
        .def_readonly("read_by", &Description::readBy,
                      "How the cells are read: 'declaration' (the grid lines 2 and 3 declare) or 'TOMS "
                      "rules'.")
        .def_readonly("geometry", &Description::geometry,
                      "The grid in words: '288 x 180 cells of 1.25 x 1 degrees from 179.375 W, 89.5 S'.")
        .def_readonly("product", &Description::product, "The key of the files' product: 'ozone', ...")
        .def_readonly("product_source", &Description::productSource,
                      "How the product was found: 'first line', 'file name', the option product=, ...")
        .def_readonly("variable", &Description::variable,
                      "The name of the Dataset's variable of cells: 'total_ozone', ...")
        .def_readonly("long_name", &Description::longName,
                      "The variable's long_name: 'total column ozone', ...")
        .def_readonly("fill_code", &Description::fillCode,
                      "The code of the product that marks a cell as fill.")
        .def_readonly("linear", &Description::linear,
                      "Whether the product's quantities are its codes times a factor (then the cells are "
                      "read as int16 codes, else as float32 quantities).")
        .def_readonly("scale_factor", &Description::scaleFactor,
                      "The factor of a linear product whose factor is not 1, else None.")
        .def_property_readonly(
            "attrs", [](const Description& d) { return CopyOf(d.attrs); },
            "The attributes of the variable of cells as the cube writes them (a new dict each time).")
        .def_property_readonly(
            "crs", [](const Description& d) { return CopyOf(d.crs); },
            "The attributes of the grid mapping variable crs (a new dict each time).")
        .def_property_readonly(
            "attributes", [](const Description& d) { return CopyOf(d.attributes); },
            "The global attributes of the Dataset, those of the cube of the same files but its history (a "
            "new "
            "dict each time).")
        .def_readonly("lon", &Description::lon,
                      "The centres of the window's columns in degrees east, rising: a read-only array.")
        .def_readonly(
            "lat", &Description::lat,
            "The centres of the window's bands in degrees north, from the south: a read-only array.")
        .def_readonly("lon_step", &Description::lonStep, "The width of a cell in degrees of longitude.")
        .def_readonly("lat_step", &Description::latStep, "The height of a cell in degrees of latitude.")
        .def_readonly("window", &Description::window, "The cells of each file that the Dataset reads.")
        .def_readonly("opened", &Description::opened, "What each file was when it was opened.")
        .def_readonly("zero_hints", &Description::zeroHints,
                      "Per file, the warning that its many zeros may be fill (a file of no named product), "
                      "or an empty text.")
        .def("__repr__", &DescriptionText);
    // Differs from the two classes above in switching three traits off. A Description holds dicts
    // and arrays, which Python cannot hash, and it has a __repr__ of its own.
    AddValueMethods(description, ValueTraits{false, false, false});

    // The arguments keep their references to the bytes objects for the whole call, so the views
    // that Describe takes of them stay valid while the lock is released.
    m.def(
        "describe",
        [](const std::vector<std::string>& paths, const std::vector<std::optional<py::bytes>>& contents,
           const ReadOptions& options) { return Describe(paths, contents, options); },
        py::arg("paths"), py::arg("contents"), py::arg("options"),
        "What the heads of grid files say (each named by its path, and given by its bytes where contents "
        "holds them), the files ordered by date as one series.");
}

}  // namespace varnolt::python
