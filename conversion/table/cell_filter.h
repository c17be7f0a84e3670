#pragma once

#include <cmath>
#include <string_view>

namespace varnolt {

// The box of the bounds filter in degrees, all four sides inclusive; fixed for a run.
struct ConversionBounds {
    double West = -180.0;
    double East = 180.0;
    double South = -90.0;
    double North = 90.0;
    // How the longitude edges are compared. The window compares them as plain numbers. Round the globe (the
    // command-line tool), a west edge east of the east edge takes the cells across the date line, and edges
    // from 0 to 360 degrees (or beyond 180) take the cells they name on the other side of the date line; a
    // box inside -180 to 180 with its west edge first still keeps exactly the cells the window keeps. In
    // both, a cell past the date line (on a grid declared from 0 to 360 degrees) is also matched as the
    // place it is a whole turn back, so that a box from -10 to 10 takes the cells at 350.5 to 359.5 as
    // well as those at 0.5 to 9.5.
    bool roundTheGlobe = false;

    static constexpr ConversionBounds WholeWorld() { return {}; }
};

// True when `longitude` lies between the west and east edges (both included) as `bounds` compares them.
inline bool LongitudeInside(double longitude, const ConversionBounds& bounds) {
    const double west = bounds.West;
    double east = bounds.East;
    if (west <= longitude && longitude <= east) {
        return true;
    }
    if (!bounds.roundTheGlobe || (west <= east && -180.0 <= west && east <= 180.0)) {
        if (-180.0 <= longitude && longitude <= 180.0) {
            return false;
        }
        // Past the date line: the same place from -180 to 180 degrees (355.5 is -4.5).
        const double place = longitude - 360.0 * std::ceil((longitude - 180.0) / 360.0);
        return west <= place && place <= east;
    }
    if (east < west) {
        east += 360.0;  // across the date line
    }
    const double span = east - west;
    if (span >= 360.0) {
        return true;
    }
    // How far east of the west edge the place lies, from 0 to under 360 degrees.
    const double offset = (longitude - west) - 360.0 * std::floor((longitude - west) / 360.0);
    return offset <= span;
}

// A longitude west of -180 degrees (a declared grid from 359.5 W goes round once from there) as the same
// place within -180 to 180 degrees.
inline double WithinATurn(double longitude) {
    return longitude < -180.0 ? longitude + 360.0 : longitude;
}

// The longitude as a table writes it: from 0 to 360 degrees west of 0 with `from0To360` (--lon-0-360).
inline double ShownLongitude(double longitude, bool from0To360) {
    longitude = WithinATurn(longitude);
    return from0To360 && longitude < 0.0 ? longitude + 360.0 : longitude;
}

// True when the cell passes both filters, the box (when `boundsEnabled`) and the 999 rule (when
// `ignore999`), as they stand at this moment.
inline bool CellPasses(double longitude, double latitude, std::string_view field, bool addDecimalSuffix,
                       const ConversionBounds& bounds, bool boundsEnabled, bool ignore999) {
    if (boundsEnabled &&
        !(LongitudeInside(longitude, bounds) && bounds.South <= latitude && latitude <= bounds.North)) {
        return false;
    }
    // The value text equals "999.0" exactly when the field is "999" (a field holding "." keeps its text).
    if (ignore999 && addDecimalSuffix && field == "999") {
        return false;
    }
    return true;
}

}  // namespace varnolt
