#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/cell_filter.h"
#include "table/grid_contents.h"

namespace varnolt {

// One file of a time series, as its first three lines (and its name) describe it.
struct SeriesFile {
    std::string path;
    GridDate date;
    ProductInfo product;
    GridGeometry geometry;
    GridChoice grid;          // how its grid was chosen, and why
    DateReading dateReading;  // where its date came from (`date` is its date)
};

// Describes a file from its leading bytes (the first three lines are enough). Throws ConversionError when
// its grid cannot be chosen or it has no date (naming what is wrong with a date that cannot be).
SeriesFile DescribeSeriesFile(std::string_view head, const std::string& path, const TableSettings& settings);

// Whether every file of a series must share one grid (a cube) or may each have its own (a site series).
enum class SeriesGrids { Same, Any };

// Sorts the files by date and checks that they make one series: one product, no date twice, daily and
// monthly files not mixed, and with SeriesGrids::Same one grid. Throws ConversionError naming the files
// that break it.
void OrderSeries(std::vector<SeriesFile>& files, SeriesGrids grids);

// The time a file's values stand for, in days since 1970-01-01: a day from its 00:00 to the next day's
// (the value is the day at 00:00); a month from its first day to the next month's first (the value is the
// middle: the first day plus half the month's length).
struct TimeSpan {
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
};
TimeSpan TimeSpanOf(const GridDate& date);

// The part of a grid that a cube holds: `columnCount` columns from `firstColumn` and `bandCount` bands
// from `firstBand` (band 0 the southernmost). On a grid that goes round the globe the columns may run on
// past the last column to the first ones (column i of the run is column (firstColumn + i) mod columns of
// the grid), and the window's longitudes run on eastwards from `firstLongitude` without a jump, past 180
// degrees where they cross the date line. From 0 to 360 degrees a run across 0 degrees is turned so that
// the window starts `rotation` columns into it, at its first column east of 0: column i of the window is
// column (rotation + i) mod columnCount of the run, and the longitudes stay below 360 (see WindowColumn,
// WindowLongitudes).
struct GridWindow {
    int firstColumn = 0;
    int columnCount = 0;
    int firstBand = 0;
    int bandCount = 0;
    double firstLongitude = 0.0;  // centre of the window's first column
    int rotation = 0;

    std::size_t CellCount() const {
        return static_cast<std::size_t>(columnCount) * static_cast<std::size_t>(bandCount);
    }
};

// Every cell of `geometry`.
GridWindow WholeGrid(const GridGeometry& geometry);
// The cells of `geometry` whose centres lie inside the box (edges included), as the bounds filter of a
// table keeps them (the longitudes as ConversionBounds compares them); an empty window when none does.
// Throws ConversionError when the cells inside fall in two parts that do not meet (a box across the date
// line on a grid that does not go round the globe).
GridWindow WindowInside(const GridGeometry& geometry, const ConversionBounds& box);
// The same with the longitudes compared as plain numbers.
GridWindow WindowInside(const GridGeometry& geometry, double west, double east, double south, double north);
// The window with its longitudes written from 0 to 360 degrees: it starts at its column nearest east of 0
// degrees (a window of a whole grid that goes round the globe at the grid's column there; one across 0
// degrees is turned, see GridWindow), so that its axis rises from there and stays below 360.
GridWindow From0To360(const GridGeometry& geometry, GridWindow window);

// The column of the grid that is column `i` of the window.
int WindowColumn(const GridGeometry& geometry, const GridWindow& window, int i);
// The centres of the window's columns as its cube or Dataset writes them: from `firstLongitude` on
// eastwards, each within a turn of it (so past 180 across the date line, and below 360 from 0 to 360).
std::vector<double> WindowLongitudes(const GridGeometry& geometry, const GridWindow& window);

// The decoded quantities of the window's cells, band by band from the south, each band from the west;
// `fill` for a fill code and for a field that is no code.
void DecodedSlice(const GridContents& contents, const GridWindow& window, float fill,
                  std::vector<float>& values);

// The codes of the window's cells in the same order into `codes` (room for window.CellCount()): the code of
// each field as `decoder` reads it, `noCode` for a field that it reads as no code. The decoder of the
// file's product knows only its codes; that of no product (Product::Unknown) gives every field of digits.
void CodeSlice(const GridContents& contents, const GridWindow& window, const CodeDecoder& decoder,
               std::int16_t noCode, std::int16_t* codes);

// Two grids whose cells lie in the same places.
bool SameGeometry(const GridGeometry& a, const GridGeometry& b);

// "288 x 180 cells of 1.25 x 1 degrees from 179.375 W, 89.5 S" (centres of the first cell).
std::string DescribeGeometry(const GridGeometry& geometry);

// Why a box that holds no cell of `geometry` is refused: "no cell of the grid (...) lies inside the box".
std::string NoCellInBox(const GridGeometry& geometry);

}  // namespace varnolt
