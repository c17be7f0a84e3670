/*
 * Turns a set of gridded files into one dated series and picks the cells to read from each. Files
 * are first described one by one by date, product and grid, then checked against one another and
 * sorted by date. A GridWindow, made for the whole grid or for a box, names the columns and bands
 * to take and holds no cell data. WindowColumn maps a window's column to the grid's, and both the
 * longitude axis and the slices of cell values keep to that order, so the two line up index by
 * index.
 */
#include "series/time_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "product/product.h"

namespace varnolt {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace

// The date is settled first, so a file with neither a date nor a usable grid is reported for its
// date. An empty head is no error in itself: the first line is then empty, and DateOfFile still
// gets the path to work from.
SeriesFile DescribeSeriesFile(std::string_view head, const std::string& path, const TableSettings& settings) {
    SeriesFile file;
    file.path = path;
    const std::vector<std::string_view> lines = LeadingLines(head, 1);
    const std::string_view firstLine = lines.empty() ? std::string_view() : lines[0];
    file.dateReading = DateOfFile(firstLine, path, settings.date);
    if (!file.dateReading.date) {
        throw ConversionError(FailureCause{Failure::NoDate, 0, 0, file.dateReading.problem});
    }
    file.date = *file.dateReading.date;
    file.product = ProductOfFile(head, path, settings.product);
    file.grid = ChooseGrid(head, settings.grid);
    file.geometry = GeometryOf(file.grid);
    return file;
}

// The counts must match exactly, while the degrees may differ by less than 1e-9 to absorb
// rounding. Over 288 columns a step off by that much shifts the last centre by less than 3e-7
// degrees.
bool SameGeometry(const GridGeometry& a, const GridGeometry& b) {
    const auto close = [](double x, double y) { return std::fabs(x - y) < 1e-9; };
    return a.columns == b.columns && a.bands == b.bands && close(a.west, b.west) && close(a.south, b.south) &&
           close(a.longitudeStep, b.longitudeStep) && close(a.latitudeStep, b.latitudeStep);
}

std::string DescribeGeometry(const GridGeometry& g) {
    // The sign becomes a letter, so -179.375 reads as 179.375 W; zero takes the positive letter, E
    // or N.
    const auto hemisphere = [](double value, const char* negative, const char* positive) {
        return DegreesText(std::fabs(value), DegreeForm::TenDigits) + " " + (value < 0 ? negative : positive);
    };
    return std::to_string(g.columns) + " x " + std::to_string(g.bands) + " cells of " +
           DegreesText(g.longitudeStep, DegreeForm::TenDigits) + " x " +
           DegreesText(g.latitudeStep, DegreeForm::TenDigits) + " degrees from " +
           hemisphere(g.west, "W", "E") + ", " + hemisphere(g.south, "S", "N");
}

std::string NoCellInBox(const GridGeometry& geometry) {
    return "no cell of the grid (" + DescribeGeometry(geometry) + ") lies inside the box";
}

// Each file is compared with the first one alone, which is enough to show that all agree on
// product and on daily or monthly. These checks throw before the sort and leave the order as
// given; the check for equal dates comes after it, so by then the files have been reordered.
void OrderSeries(std::vector<SeriesFile>& files, SeriesGrids grids) {
    if (files.empty()) {
        return;
    }
    // This reference is to the front position, not to a particular file: once the sort has moved
    // the elements it may show another one, so use it only before the sort.
    const SeriesFile& first = files.front();
    for (const SeriesFile& file : files) {
        if (file.product.product != first.product.product) {
            FailureCause cause{Failure::Other, 0, 0,
                               Quoted(first.path) + " holds " + std::string(first.product.Name()) + " but " +
                                   Quoted(file.path) + " " + std::string(file.product.Name()) +
                                   "; a series holds one product"};
            // A file of no named product (a Meteor-3 file says none) is read as the others when it is named.
            if (first.product.product == Product::Unknown || file.product.product == Product::Unknown) {
                cause.what = Failure::UnnamedInSeries;
                // The two products differ here, so at most one of them is Unknown, and the key
                // handed on is that of the named one.
                cause.product =
                    std::string((first.product.product == Product::Unknown ? file : first).product.Key());
            }
            throw ConversionError(std::move(cause));
        }
        if (grids == SeriesGrids::Same && !SameGeometry(file.geometry, first.geometry)) {
            throw ConversionError(
                FailureCause{Failure::SeriesMismatch, 0, 0,
                             Quoted(first.path) + " has a grid of " + DescribeGeometry(first.geometry) +
                                 " but " + Quoted(file.path) + " one of " + DescribeGeometry(file.geometry) +
                                 "; a cube holds one grid"});
        }
        if (file.date.Monthly() != first.date.Monthly()) {
            const SeriesFile& monthly = first.date.Monthly() ? first : file;
            const SeriesFile& daily = first.date.Monthly() ? file : first;
            throw ConversionError(FailureCause{Failure::SeriesMismatch, 0, 0,
                                               Quoted(monthly.path) + " is a monthly file but " +
                                                   Quoted(daily.path) +
                                                   " a daily one; a series holds one or the other"});
        }
    }
    // A stable sort keeps files of one day in the order they were given, so the message about
    // equal dates names them in that order.
    std::stable_sort(files.begin(), files.end(), [](const SeriesFile& a, const SeriesFile& b) {
        return a.date.DaysSinceEpoch() < b.date.DaysSinceEpoch();
    });
    // After the sort, files of the same date stand next to each other, so comparing neighbours
    // finds a repeated date without testing each pair.
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (files[i].date == files[i - 1].date) {
            throw ConversionError(FailureCause{Failure::SeriesMismatch, 0, 0,
                                               Quoted(files[i - 1].path) + " and " + Quoted(files[i].path) +
                                                   " have the same date, " + files[i].date.Text()});
        }
    }
}

GridWindow WholeGrid(const GridGeometry& geometry) {
    GridWindow window{0, geometry.columns, 0, geometry.bands, geometry.west};
    // A grid that goes round from west of -180 degrees (declared from 359.5 W) starts at its first column
    // within -180 to 180, so that its axis rises from there as a TOMS grid's does.
    if (geometry.GoesRound() && geometry.west < -180.0) {
        // With a first centre of -359.5 and a step of 1, column 179 lies at -180.5 and column 180
        // at -179.5, so the window starts at column 180 and wraps round to column 179.
        for (int column = 0; column < geometry.columns; ++column) {
            if (geometry.Longitude(column) >= -180.0) {
                window.firstColumn = column;
                break;
            }
        }
    }
    window.firstLongitude = WithinATurn(geometry.Longitude(window.firstColumn));
    return window;
}

// Bands and columns are chosen separately and the window is their product. Bands need just a first
// and a last, whereas columns may wrap past the grid's end, so they are flagged first and their
// run is looked for afterwards.
GridWindow WindowInside(const GridGeometry& geometry, const ConversionBounds& box) {
    GridWindow window;
    for (int band = 0; band < geometry.bands; ++band) {
        const double centre = geometry.Latitude(band);
        if (box.South <= centre && centre <= box.North) {
            if (window.bandCount == 0) {
                window.firstBand = band;
            }
            // Measured up to the latest band inside, so the count takes in the bands from the
            // first match to the last: bands 3 to 5 give 3.
            window.bandCount = band - window.firstBand + 1;
        }
    }
    const int columns = geometry.columns;
    std::vector<char> inside(static_cast<std::size_t>(columns));
    int count = 0;
    for (int column = 0; column < columns; ++column) {
        inside[static_cast<std::size_t>(column)] = LongitudeInside(geometry.Longitude(column), box) ? 1 : 0;
        count += inside[static_cast<std::size_t>(column)];
    }
    // Missing either columns or bands gives the default window, whose CellCount is 0, rather than
    // one with half of its fields set.
    if (count == 0 || window.bandCount == 0) {
        return {};
    }
    // The run of columns inside starts where the column before it (across the date line on a grid that
    // goes round) is outside.
    const bool round = geometry.GoesRound();
    // Stays 0 when each column is inside, as there is then no outside column for a run to start
    // after.
    int first = 0;
    if (count < columns) {
        for (int column = 0; column < columns; ++column) {
            // On a grid that does not go round, -1 stands for the edge and counts as outside. On
            // one of 360 columns that does, with 350 to 359 and 0 to 9 inside, column 0 is no
            // start because 359 before it is inside; the start found is 350.
            const int before = column == 0 ? (round ? columns - 1 : -1) : column - 1;
            if (inside[static_cast<std::size_t>(column)] != 0 &&
                (before < 0 || inside[static_cast<std::size_t>(before)] == 0)) {
                first = column;
                break;
            }
        }
    }
    int run = 0;
    while (run < count && inside[static_cast<std::size_t>((first + run) % columns)] != 0 &&
           (round || first + run < columns)) {
        ++run;
    }
    // A run shorter than the count means that more inside columns lie beyond a gap. On ten columns
    // that do not go round, with 0, 1, 8 and 9 inside, the run from 0 stops at 2 while the count
    // is 4.
    if (run != count) {
        throw ConversionError(FailureCause{
            Failure::BoxApart, 0, 0,
            "the cells inside the box lie in two parts of the grid (" + DescribeGeometry(geometry) +
                ") that do not meet, as the grid does not go round the globe"});
    }
    window.firstColumn = first;
    window.columnCount = count;
    if (round && count == columns) {
        first = WholeGrid(geometry).firstColumn;  // every column: from where the whole grid starts
        window.firstColumn = first;
    }
    window.firstLongitude = WithinATurn(geometry.Longitude(first));
    // Across 0 degrees on a grid declared from 0 to 360 the run would go on past 360: it is turned as
    // from 0 to 360, so that its axis stays below 360 as the grid's own longitudes do.
    if (window.firstLongitude + (count - 1) * geometry.longitudeStep >= 360.0) {
        // Take centres from 0.5 to 359.5 in steps of 1 and a box from -10 to 10. The run starts at
        // 350.5 and its 20 columns would end at 369.5, so it is turned to start at 0.5, with 350.5
        // following 9.5.
        return From0To360(geometry, window);
    }
    return window;
}

// The flag roundTheGlobe keeps its default of false, so a west edge greater than the east edge
// matches no column and gives an empty window.
GridWindow WindowInside(const GridGeometry& geometry, double west, double east, double south, double north) {
    ConversionBounds box;
    box.West = west;
    box.East = east;
    box.South = south;
    box.North = north;
    return WindowInside(geometry, box);
}

GridWindow From0To360(const GridGeometry& geometry, GridWindow window) {
    // An empty window has no column 0 to measure from, and its columnCount of 0 must not reach the
    // remainder taken below.
    if (window.CellCount() == 0) {
        return window;
    }
    const auto from0To360 = [&](int i) {
        // Goes through WindowColumn, so the index counts from where the window starts now,
        // including a rotation it already has. That is why the new start is added to the old
        // rotation further down.
        const double longitude = WithinATurn(geometry.Longitude(WindowColumn(geometry, window, i)));
        return longitude < 0.0 ? longitude + 360.0 : longitude;
    };
    int start = 0;
    double lowest = from0To360(0);
    for (int i = 1; i < window.columnCount; ++i) {
        if (const double longitude = from0To360(i); longitude < lowest) {
            lowest = longitude;
            start = i;
        }
    }
    if (geometry.GoesRound() && window.columnCount == geometry.columns) {
        // A full circle can start at any column without a rotation. The new first column must be
        // worked out before the rotation is cleared, since WindowColumn reads the old one. A
        // partial window keeps its firstColumn and is rotated instead, as moving it would take in
        // columns outside the run.
        window.firstColumn = WindowColumn(geometry, window, start);
        window.rotation = 0;
    } else {
        window.rotation = (window.rotation + start) % window.columnCount;
    }
    window.firstLongitude = lowest;
    return window;
}

// The first remainder wraps within the run, the second within the grid. With firstColumn 350, 20
// columns, rotation 10 and a grid of 360, window column 0 is place 10 of the run and grid column
// 0, while window column 10 is place 0 and grid column 350.
int WindowColumn(const GridGeometry& geometry, const GridWindow& window, int i) {
    const int inRun = window.rotation == 0 ? i : (window.rotation + i) % window.columnCount;
    return (window.firstColumn + inRun) % geometry.columns;
}

std::vector<double> WindowLongitudes(const GridGeometry& geometry, const GridWindow& window) {
    std::vector<double> centres(static_cast<std::size_t>(std::max(window.columnCount, 0)));
    const double half = geometry.longitudeStep / 2;
    for (int i = 0; i < window.columnCount; ++i) {
        double east =
            WithinATurn(geometry.Longitude(WindowColumn(geometry, window, i))) - window.firstLongitude;
        // Brings the offset to between minus half a step and 360 less half a step. The half step
        // keeps a first column that rounding puts just below 0 from jumping a whole turn. From
        // 175.5 to -175.5 the offset is -351, which becomes 9, so the centre is written as 184.5.
        east -= 360.0 * std::floor((east + half) / 360.0);
        // Whole steps from the first centre, so that a window that is not turned keeps first + i * step.
        centres[static_cast<std::size_t>(i)] =
            window.firstLongitude + std::round(east / geometry.longitudeStep) * geometry.longitudeStep;
    }
    return centres;
}

namespace {

// Calls `onCell(entry)` with the decoder entry of each of the window's cells, band by band from the south,
// each band from the west.
template <typename OnCell>
void ForEachWindowCell(const GridContents& contents, const GridWindow& window, OnCell&& onCell) {
    const auto columns = static_cast<std::size_t>(contents.geometry.columns);
    for (int band = window.firstBand; band < window.firstBand + window.bandCount; ++band) {
        // Cells are stored band after band with the grid's full width each, so a row starts at
        // band times the grid's columns, not the window's.
        const std::uint16_t* row = contents.cells.data() + static_cast<std::size_t>(band) * columns;
        // A turned window can jump back to the start of its run midway, so each column is looked
        // up; without a rotation the column just counts up and wraps at the grid's end.
        if (window.rotation != 0) {
            for (int i = 0; i < window.columnCount; ++i) {
                onCell(row[WindowColumn(contents.geometry, window, i)]);
            }
            continue;
        }
        std::size_t column = static_cast<std::size_t>(window.firstColumn);
        for (int i = 0; i < window.columnCount; ++i, ++column) {
            if (column == columns) {
                column = 0;  // on across the date line
            }
            onCell(row[column]);
        }
    }
}

}  // namespace

void DecodedSlice(const GridContents& contents, const GridWindow& window, float fill,
                  std::vector<float>& values) {
    // The size must be set before the walk, which writes through a bare pointer once per cell and
    // so fills exactly CellCount values.
    values.resize(window.CellCount());
    const CodeDecoder& decoder = contents.Decoder();
    float* out = values.data();
    ForEachWindowCell(contents, window, [&](std::uint16_t entry) {
        const DecodedCode& decoded = decoder.Entry(entry);
        *out++ = decoded.number && !decoded.fill ? static_cast<float>(decoded.value) : fill;
    });
}

// Unlike DecodedSlice, this keeps a fill code as its own code; noCode marks just the fields that
// the given decoder reads as no number. The walk advances the caller's pointer without checking
// the room behind it.
void CodeSlice(const GridContents& contents, const GridWindow& window, const CodeDecoder& decoder,
               std::int16_t noCode, std::int16_t* codes) {
    ForEachWindowCell(contents, window, [&](std::uint16_t entry) {
        const DecodedCode& decoded = decoder.Entry(entry);
        *codes++ = decoded.number ? static_cast<std::int16_t>(decoded.code) : noCode;
    });
}

// For a month of 31 days starting at day 0 the span is 0 to 31 with the value 15.5; a daily file
// of day 0 gives 0 to 1 with the value 0. The upper end equals the lower end of the next day or
// month, so consecutive spans meet without a gap.
TimeSpan TimeSpanOf(const GridDate& date) {
    const auto first = static_cast<double>(date.DaysSinceEpoch());
    if (date.Monthly()) {
        const double length = date.DaysInMonth();
        return {first + length / 2.0, first, first + length};
    }
    return {first, first, first + 1.0};
}

}  // namespace varnolt
