/*
 * Gathers what is known of each dated grid file, checks that the files can form one series, and
 * cuts and decodes a part of a grid. DescribeSeriesFile makes the records that OrderSeries
 * compares and sorts by date. WholeGrid or WindowInside gives the window that tells DecodedSlice
 * which cells to read.
 */
#include "time_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "conversion_error.h"

namespace varnolt {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Ten significant digits without trailing zeros: 0.25 stays "0.25", 1.0 becomes "1", and a sum
// such as 0.1 + 0.2 shows as "0.3".
std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace

SeriesFile DescribeSeriesFile(std::string_view head, const std::string& path,
                              const GridReadOptions& options) {
    SeriesFile file;
    file.path = path;
    const std::vector<std::string_view> lines = LeadingLines(head, 1);
    // An empty head gives an empty first line, which leaves only the path to supply a date.
    const std::string_view firstLine = lines.empty() ? std::string_view() : lines[0];
    const DateReading date = RecogniseDate(firstLine, path);
    if (!date.date) {
        throw ConversionError("neither its first line nor its name gives a date");
    }
    file.date = *date.date;
    file.product = ProductOfFile(head, path, options.productKey);
    file.geometry = GeometryOf(ChooseGrid(head, options.mode));
    return file;
}

// The counts must be equal, while the origin and steps may differ by less than 1e-9, so that
// rounding does not part equal grids.
bool SameGeometry(const GridGeometry& a, const GridGeometry& b) {
    const auto close = [](double x, double y) { return std::fabs(x - y) < 1e-9; };
    return a.columns == b.columns && a.bands == b.bands && close(a.west, b.west) && close(a.south, b.south) &&
           close(a.longitudeStep, b.longitudeStep) && close(a.latitudeStep, b.latitudeStep);
}

// The sign becomes a letter: a west of -180 reads "180 W", and zero counts as E or N.
std::string DescribeGeometry(const GridGeometry& g) {
    const auto hemisphere = [](double value, const char* negative, const char* positive) {
        return Degrees(std::fabs(value)) + " " + (value < 0 ? negative : positive);
    };
    return std::to_string(g.columns) + " x " + std::to_string(g.bands) + " cells of " +
           Degrees(g.longitudeStep) + " x " + Degrees(g.latitudeStep) + " degrees from " +
           hemisphere(g.west, "W", "E") + ", " + hemisphere(g.south, "S", "N");
}

// Every file is compared with the first one given. A mismatch throws before the sort and leaves
// the order untouched; a repeated date is found after it, when the files are already sorted.
void OrderSeries(std::vector<SeriesFile>& files, SeriesGrids grids) {
    if (files.empty()) {
        return;
    }
    // This refers to a place in the vector, not to a certain file, so it must not be used once the
    // sort has moved the elements.
    const SeriesFile& first = files.front();
    for (const SeriesFile& file : files) {
        if (file.product.product != first.product.product) {
            throw ConversionError(Quoted(first.path) + " holds " + std::string(first.product.Name()) +
                                  " but " + Quoted(file.path) + " " + std::string(file.product.Name()) +
                                  "; a series holds one product");
        }
        if (grids == SeriesGrids::Same && !SameGeometry(file.geometry, first.geometry)) {
            throw ConversionError(Quoted(first.path) + " has a grid of " + DescribeGeometry(first.geometry) +
                                  " but " + Quoted(file.path) + " one of " + DescribeGeometry(file.geometry) +
                                  "; a cube holds one grid");
        }
        if (file.date.Monthly() != first.date.Monthly()) {
            // Exactly one of the two is monthly here, so testing the first settles both roles, and
            // the message names the monthly file first whichever came first.
            const SeriesFile& monthly = first.date.Monthly() ? first : file;
            const SeriesFile& daily = first.date.Monthly() ? file : first;
            throw ConversionError(Quoted(monthly.path) + " is a monthly file but " + Quoted(daily.path) +
                                  " a daily one; a series holds one or the other");
        }
    }
    // Sorting brings equal dates side by side, so the loop below need only compare neighbours.
    // Being stable, it also keeps files of one date in the order given, which is the order the
    // message names them in.
    std::stable_sort(files.begin(), files.end(), [](const SeriesFile& a, const SeriesFile& b) {
        return a.date.DaysSinceEpoch() < b.date.DaysSinceEpoch();
    });
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (files[i].date == files[i - 1].date) {
            throw ConversionError(Quoted(files[i - 1].path) + " and " + Quoted(files[i].path) +
                                  " have the same date, " + files[i].date.Text());
        }
    }
}

GridWindow WholeGrid(const GridGeometry& geometry) {
    return {0, geometry.columns, 0, geometry.bands};
}

// A cell belongs to the window when its centre lies in the box, edges included. There is no
// wrapping: a west greater than the east holds no centre and gives an empty window.
GridWindow WindowInside(const GridGeometry& geometry, double west, double east, double south, double north) {
    GridWindow window;
    const auto span = [](int count, auto&& centre, double low, double high, int& first, int& size) {
        first = 0;
        size = 0;
        for (int i = 0; i < count; ++i) {
            const double c = centre(i);
            if (low <= c && c <= high) {
                if (size == 0) {
                    first = i;
                }
                // Measured from the first match to the latest. With centres 0.5, 1.5, 2.5, 3.5 and
                // limits 1 to 3, first is 1 and size grows to 2. It works whether centres rise or
                // fall with the index.
                size = i - first + 1;
            }
        }
    };
    span(
        geometry.columns, [&](int c) { return geometry.Longitude(c); }, west, east, window.firstColumn,
        window.columnCount);
    span(
        geometry.bands, [&](int b) { return geometry.Latitude(b); }, south, north, window.firstBand,
        window.bandCount);
    // A box can hold columns but no band, or the reverse; the default window then replaces the
    // half-filled one.
    if (window.columnCount == 0 || window.bandCount == 0) {
        return {};
    }
    return window;
}

// Fills `values` band by band, columnCount numbers for each. The window must lie within the grid,
// as nothing here checks it.
void DecodedSlice(const GridContents& contents, const GridWindow& window, float fill,
                  std::vector<float>& values) {
    values.resize(window.CellCount());
    const CodeDecoder& decoder = contents.Decoder();
    const auto columns = static_cast<std::size_t>(contents.geometry.columns);
    float* out = values.data();
    for (int band = window.firstBand; band < window.firstBand + window.bandCount; ++band) {
        // Cells lie band after band over the full grid width: with 360 columns, band 2 and first
        // column 10 start at index 730.
        const std::uint16_t* cell = contents.cells.data() + static_cast<std::size_t>(band) * columns +
                                    static_cast<std::size_t>(window.firstColumn);
        for (int i = 0; i < window.columnCount; ++i) {
            // A code without a number and a product's fill code both become `fill`, so the result
            // does not tell them apart.
            const DecodedCode& decoded = decoder.Entry(cell[i]);
            *out++ = decoded.number && !decoded.fill ? static_cast<float>(decoded.value) : fill;
        }
    }
}

// Returns a time and the start and end of its span, in days. A 31-day month whose count is 100
// gives 115.5, 100 and 131, with the time in the middle.
TimeSpan TimeSpanOf(const GridDate& date) {
    const auto first = static_cast<double>(date.DaysSinceEpoch());
    if (date.Monthly()) {
        const double length = date.DaysInMonth();
        return {first + length / 2.0, first, first + length};
    }
    // A daily file takes the start of its day as its time, not the middle as a month does.
    return {first, first, first + 1.0};
}

}  // namespace varnolt
