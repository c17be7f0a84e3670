/*
 * Reads a site from text, finds its place in a grid and writes the sample as a CSV row. Positions
 * are counted in cells from the first centre, so that whole numbers are centres and halves are
 * edges; the nearest cell and the interpolation both work from them. Grids that go round the globe
 * wrap in columns, while bands and the columns of other grids stop at the outer cells. SampleSite
 * does not reject a site beyond the edges but takes the outer cell, so SiteOutsideGrid has to be
 * asked first.
 */
#include "series/site_series.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "grid/grid_crs.h"
#include "table/cell_filter.h"

namespace varnolt {

namespace {

bool ParseNumber(std::string_view text, double& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus sign but no plus, so a leading plus is removed here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The whole text has to be used up, so "12x" fails; std::from_chars also reads "inf" and
    // "nan", which the last test turns away.
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// "'TEXT' is not " and what it should be.
std::string NotA(std::string_view text, std::string_view what) {
    std::string problem(1, '\'');
    problem += text;
    problem += "' is not ";
    problem += what;
    return problem;
}

// Ten significant digits hide the noise of binary fractions: 0.1 + 0.2 gives "0.3".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The position of `x` (in cells from the first centre) as the two cells around it and the weight of the
// second; outside the first and last centres the outer cell alone. `round` wraps past the last cell.
struct Pair {
    int low = 0;
    int high = 0;
    double weight = 0.0;
};

Pair Around(double x, int count, bool round) {
    const double floor = std::floor(x);
    Pair pair;
    pair.low = static_cast<int>(floor);
    pair.weight = x - floor;
    pair.high = pair.low + 1;
    if (round) {
        // The remainder of a negative number is negative in C++, hence the added count: -1 of 360
        // becomes 359.
        pair.low = ((pair.low % count) + count) % count;
        pair.high = ((pair.high % count) + count) % count;
        return pair;
    }
    if (pair.low < 0) {
        return {0, 0, 0.0};
    }
    // Also reached when x is exactly the last centre, whose upper neighbour does not exist.
    if (pair.high > count - 1) {
        return {count - 1, count - 1, 0.0};
    }
    return pair;
}

// The longitude, or the same place a turn of the globe east or west, that lies between the outer edges of
// a grid that does not go round; false when none does.
bool LongitudeOnGrid(const GridGeometry& g, double longitude, double& onGrid) {
    // The small margin keeps a site on the very edge inside despite rounding.
    const double west = g.west - g.longitudeStep / 2 - 1e-9;
    const double east = g.Longitude(g.columns - 1) + g.longitudeStep / 2 + 1e-9;
    // The longitude as given is tried first. On a grid from 170 to 190, a site at -175 is found at
    // 185.
    for (const double turn : {0.0, -360.0, 360.0}) {
        if (west <= longitude + turn && longitude + turn <= east) {
            onGrid = longitude + turn;
            return true;
        }
    }
    return false;
}

// Cells from the first centre to `longitude`, the globe's turn taken so that it lies from the first
// cell's western edge onwards.
double ColumnPosition(const GridGeometry& g, double longitude) {
    if (!g.GoesRound()) {
        // When no turn fits, the longitude stays as it was, and the callers' limits then choose an
        // outer column.
        LongitudeOnGrid(g, longitude, longitude);
    }
    double x = (longitude - g.west) / g.longitudeStep;
    if (g.GoesRound()) {
        const double turn = 360.0 / g.longitudeStep;
        // The half cell added here and taken off below makes the range start at the western edge,
        // -0.5, instead of the first centre. With 1-degree cells from -179.5, longitude 180 gives
        // 359.5, which becomes -0.5.
        x = std::fmod(x + 0.5, turn);
        if (x < 0) {
            x += turn;
        }
        x -= 0.5;
    }
    return x;
}

// A position halfway between two centres goes to the higher cell, 2.5 to 3; without wrapping, the
// outer edge 179.5 of 180 cells is held at 179.
int Nearest(double x, int count, bool round) {
    int i = static_cast<int>(std::floor(x + 0.5));
    if (round) {
        return ((i % count) + count) % count;
    }
    return i < 0 ? 0 : (i > count - 1 ? count - 1 : i);
}

}  // namespace

// Only the first two commas separate, so a name may itself hold commas. An absent or empty name
// becomes the default, and `problem` is set only when nothing is returned.
std::optional<Site> ParseSite(std::string_view text, const std::string& defaultName, std::string& problem) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        problem = NotA(text, "LAT,LON[,NAME]");
        return std::nullopt;
    }
    const std::size_t second = text.find(',', comma + 1);
    Site site;
    if (!ParseNumber(text.substr(0, comma), site.latitude) || !IsGivenLatitude(site.latitude)) {
        problem = NotA(text.substr(0, comma), kGivenLatitudeWords);
        return std::nullopt;
    }
    const std::string_view longitude = text.substr(
        comma + 1, second == std::string_view::npos ? std::string_view::npos : second - comma - 1);
    if (!ParseNumber(longitude, site.longitude) || !IsGivenLongitude(site.longitude)) {
        problem = NotA(longitude, kGivenLongitudeWords);
        return std::nullopt;
    }
    site.name = second == std::string_view::npos ? defaultName : std::string(text.substr(second + 1));
    if (site.name.empty()) {
        site.name = defaultName;
    }
    return site;
}

// An empty result means that the site is on the grid. The limits are cell edges, half a step
// beyond the outer centres, and longitude is tested only where the grid does not go round.
std::string SiteOutsideGrid(const Site& site, const GridGeometry& g) {
    const double south = g.south - g.latitudeStep / 2;
    const double north = g.Latitude(g.bands - 1) + g.latitudeStep / 2;
    const std::string where = "the site '" + site.name + "' (" + Number(site.latitude) + ", " +
                              Number(site.longitude) + ") lies outside the grid, which covers ";
    if (site.latitude < south - 1e-9 || site.latitude > north + 1e-9) {
        return where + "latitudes " + Number(south) + " to " + Number(north);
    }
    if (!g.GoesRound()) {
        double longitude = 0.0;
        if (!LongitudeOnGrid(g, site.longitude, longitude)) {
            return where + "longitudes " + Number(g.west - g.longitudeStep / 2) + " to " +
                   Number(g.Longitude(g.columns - 1) + g.longitudeStep / 2);
        }
    }
    return {};
}

SiteSample SampleSite(const GridContents& contents, const Site& site, SiteInterpolation interpolation) {
    const GridGeometry& g = contents.geometry;
    const bool round = g.GoesRound();
    const double x = ColumnPosition(g, site.longitude);
    const double y = (site.latitude - g.south) / g.latitudeStep;
    SiteSample sample;
    sample.column = Nearest(x, g.columns, round);
    sample.band = Nearest(y, g.bands, false);
    sample.cellLatitude = g.Latitude(sample.band);
    sample.cellLongitude = WithinATurn(g.Longitude(sample.column));
    // A cell at -170 is reported as 190 for such a site.
    if (site.longitude > 180.0 && sample.cellLongitude < 0.0) {
        sample.cellLongitude += 360.0;  // a site given from 0 to 360 degrees gets its cell the same way
    }
    const DecodedCode& nearest = contents.Cell(sample.column, sample.band);
    // The code is kept even when it is the fill code, so a row can show why its value is empty.
    if (nearest.number) {
        sample.code = nearest.code;
    }
    if (interpolation == SiteInterpolation::Nearest) {
        if (nearest.number && !nearest.fill) {
            sample.value = nearest.value;
        }
        return sample;
    }
    // Bilinear interpolation: each of the four cells counts by the product of its column and band
    // weights. Weights of 0.25 and 0.5 give 0.375 twice and 0.125 twice, which add up to 1.
    const Pair columns = Around(x, g.columns, round);
    const Pair bands = Around(y, g.bands, false);
    double sum = 0.0;
    for (const auto& [column, wx] :
         {std::pair{columns.low, 1.0 - columns.weight}, {columns.high, columns.weight}}) {
        for (const auto& [band, wy] :
             {std::pair{bands.low, 1.0 - bands.weight}, {bands.high, bands.weight}}) {
            const DecodedCode& cell = contents.Cell(column, band);
            // One cell without a quantity leaves the value empty; the remaining cells are not
            // reweighted to stand in for it.
            if (!cell.number || cell.fill) {
                return sample;
            }
            sum += wx * wy * cell.value;
        }
    }
    sample.value = sum;
    return sample;
}

// The column order has to match the order in which SiteSeriesRow appends its fields.
std::string SiteSeriesHeader() {
    return "site,date,lat,lon,cell_lat,cell_lon,value,code\n";
}

std::string SiteSeriesRow(const Site& site, const GridDate& date, const SiteSample& sample) {
    std::string row = CsvField(site.name);
    row += ',';
    row += date.Text();
    for (const double degrees : {site.latitude, site.longitude, sample.cellLatitude, sample.cellLongitude}) {
        row += ',';
        row += Number(degrees);
    }
    row += ',';
    // A missing value or code still gets its comma, so that every row has eight fields.
    if (sample.value) {
        row += Number(*sample.value);
    }
    row += ',';
    if (sample.code) {
        row += std::to_string(*sample.code);
    }
    row += '\n';
    return row;
}

}  // namespace varnolt
