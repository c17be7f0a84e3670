#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/grid_contents.h"

namespace varnolt {

// A place whose values a site series follows.
struct Site {
    std::string name;
    double latitude = 0.0;
    double longitude = 0.0;
};

// Reads "LAT,LON[,NAME]" (degrees: latitude -90 to 90, longitude -180 to 360; the name may hold further
// commas). Without a name the site is called `defaultName`. Nothing, with `problem` set, when the text is
// no such site.
std::optional<Site> ParseSite(std::string_view text, const std::string& defaultName, std::string& problem);

enum class SiteInterpolation { Nearest, Bilinear };

// Why a site lies outside a grid (latitude beyond the outer bands' edges, or longitude beyond the edges
// of a grid that does not go round the globe); empty when the grid covers it.
std::string SiteOutsideGrid(const Site& site, const GridGeometry& geometry);

// A site's value in one grid.
struct SiteSample {
    int column = 0;  // the nearest cell
    int band = 0;
    double cellLatitude = 0.0;    // its centre
    double cellLongitude = 0.0;   // from 0 to 360 degrees when the site's longitude is beyond 180
    std::optional<double> value;  // nothing for a fill or a field that is no code
    std::optional<int> code;      // the nearest cell's code; nothing for a field that is no code
};

// The site's value in `contents`: the nearest cell's quantity, or with Bilinear the quantity interpolated
// from the centres of the four cells around the site (across the date line on a grid that goes round the
// globe), nothing when any of them is fill or no code. Between the outermost band's centres and the grid's
// edge the outermost band stands alone (interpolation along the longitude only), and likewise the outer
// columns of a grid that does not go round. The site must lie inside the grid (see SiteOutsideGrid).
SiteSample SampleSite(const GridContents& contents, const Site& site, SiteInterpolation interpolation);

// The CSV rows of a series: a header, then "site,date,lat,lon,cell_lat,cell_lon,value,code".
std::string SiteSeriesHeader();
std::string SiteSeriesRow(const Site& site, const GridDate& date, const SiteSample& sample);

}  // namespace varnolt
