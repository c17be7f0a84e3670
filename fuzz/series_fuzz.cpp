// libFuzzer target: the series path (dates, the checks a cube makes across files, site sampling) on
// arbitrary bytes.
//
// The input holds a control block and two files: byte 0 picks the names the files go by (some give dates,
// some not), bytes 1 to 8 a box and a site, then the two files' bytes split at byte 9's share. For each file
// the description a series makes from its head (its first three lines whole, read in doubling blocks as
// the tool reads them) must agree with the contents read from the whole file whenever both succeed, since
// a cube refuses a file whose two readings differ; the time a date stands for must hold its value; two
// described files in order must have increasing dates; a window and a slice must fit their grid; a site
// inside a grid must sample a cell of it, with a finite value when it has one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "fuzz_check.h"
#include "grid/grid_lines.h"
#include "series/site_series.h"
#include "series/time_series.h"
#include "table/grid_contents.h"

namespace {

using varnolt::fuzz::Check;
using varnolt::fuzz::Fail;

// The head of a file as the tool reads it for a series: blocks that double from 4 KiB until the first
// three lines are whole (a fourth has begun) or the file ends.
std::string_view Head(std::string_view bytes) {
    for (std::size_t size = 4096;; size *= 2) {
        const std::string_view head = bytes.substr(0, size);
        if (head.size() == bytes.size() || varnolt::ForEachGridLine(head, [](std::string_view) {}) > 3) {
            return head;
        }
    }
}

constexpr const char* kNames[][2] = {
    {"ga050101.ept", "ga050102.ept"},
    {"x_20050101.txt", "x_200502.txt"},
    {"grid.ept", "grid2.ept"},
    {"L3_ozone_omi_20070601.txt", "L3_aersl_omi_20070602.txt"},
};

double Degrees(std::uint8_t byte, double span) {
    return (static_cast<double>(byte) / 255.0 - 0.5) * span;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) {
        return 0;
    }
    const auto* names = kNames[data[0] % 4];
    const double west = Degrees(data[1], 400.0);
    const double east = Degrees(data[2], 400.0);
    const double south = Degrees(data[3], 200.0);
    const double north = Degrees(data[4], 200.0);
    const std::string siteText =
        std::to_string(Degrees(data[5], 200.0)) + "," + std::to_string(Degrees(data[6], 400.0)) + ",here";
    const auto interpolation =
        data[7] % 2 ? varnolt::SiteInterpolation::Bilinear : varnolt::SiteInterpolation::Nearest;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 10, size - 10);
    const std::size_t cut = rest.size() * data[9] / 255;
    const std::string_view files[2] = {rest.substr(0, cut), rest.substr(cut)};
    varnolt::TableSettings options;
    options.grid = data[8] % 3 == 0   ? varnolt::GridMode::Auto
                   : data[8] % 3 == 1 ? varnolt::GridMode::Toms
                                      : varnolt::GridMode::Header;

    std::vector<varnolt::SeriesFile> described;
    for (int f = 0; f < 2; ++f) {
        std::optional<varnolt::SeriesFile> series;
        try {
            series = varnolt::DescribeSeriesFile(Head(files[f]), names[f], options);
            const varnolt::TimeSpan span = varnolt::TimeSpanOf(series->date);
            Check(span.low <= span.value && span.value < span.high, "time span", series->date.Text());
            described.push_back(*series);
        } catch (const varnolt::ConversionError&) {
        }
        std::optional<varnolt::GridContents> contents;
        try {
            contents = varnolt::ReadGridContents(files[f], names[f], options);
        } catch (const varnolt::ConversionError&) {
        }
        if (!contents) {
            continue;
        }
        if (series) {
            Check(contents->date.date && *contents->date.date == series->date, "date of head and whole");
            Check(contents->product.product == series->product.product, "product of head and whole");
            Check(varnolt::SameGeometry(contents->geometry, series->geometry), "grid of head and whole");
        }
        const varnolt::GridGeometry& geometry = contents->geometry;
        const varnolt::GridWindow window = varnolt::WindowInside(geometry, west, east, south, north);
        // On a grid that goes round, the window's columns may run on past the last to the first ones.
        Check(window.columnCount >= 0 && window.bandCount >= 0 && window.firstColumn >= 0 &&
                  window.firstBand >= 0 && window.columnCount <= geometry.columns &&
                  (window.firstColumn + window.columnCount <= geometry.columns ||
                   (geometry.GoesRound() && window.firstColumn < geometry.columns)) &&
                  window.rotation >= 0 && (window.rotation == 0 || window.rotation < window.columnCount) &&
                  window.firstBand + window.bandCount <= geometry.bands,
              "window inside the grid");
        // The axis of a cube or Dataset rises and stays below 360, as CF and xarray's indexes need.
        const std::vector<double> longitudes = varnolt::WindowLongitudes(geometry, window);
        for (std::size_t i = 0; i < longitudes.size(); ++i) {
            Check(longitudes[i] < 360.0 && (i == 0 || longitudes[i - 1] < longitudes[i]),
                  "window longitudes");
        }
        std::vector<float> slice;
        varnolt::DecodedSlice(*contents, window, -999.0f, slice);
        Check(slice.size() == window.CellCount(), "slice size");

        std::string problem;
        const std::optional<varnolt::Site> site = varnolt::ParseSite(siteText, "site", problem);
        if (site && varnolt::SiteOutsideGrid(*site, geometry).empty()) {
            const varnolt::SiteSample sample = varnolt::SampleSite(*contents, *site, interpolation);
            Check(sample.column >= 0 && sample.column < geometry.columns && sample.band >= 0 &&
                      sample.band < geometry.bands,
                  "site cell inside the grid", siteText);
            Check(!sample.value || std::isfinite(*sample.value), "site value finite", siteText);
            if (series) {
                (void)varnolt::SiteSeriesRow(*site, series->date, sample);
            }
        }
    }
    for (const varnolt::SeriesGrids grids : {varnolt::SeriesGrids::Same, varnolt::SeriesGrids::Any}) {
        std::vector<varnolt::SeriesFile> ordered = described;
        try {
            varnolt::OrderSeries(ordered, grids);
            for (std::size_t i = 1; i < ordered.size(); ++i) {
                Check(ordered[i - 1].date.DaysSinceEpoch() < ordered[i].date.DaysSinceEpoch(),
                      "series order");
            }
        } catch (const varnolt::ConversionError&) {
        }
    }
    return 0;
}
