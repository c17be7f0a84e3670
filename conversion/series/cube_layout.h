#pragma once

#include <array>

#include "grid/grid_crs.h"

// The layout of a cube (time, lat, lon) in CF-1.8: the names, units and attributes of its axes and their
// bounds, the fill of its cells, its grid mapping variable and the variables that say where each time step
// came from. The NetCDF cube writer writes it; the Python module's Datasets take it, so that a Dataset
// opened from grid files and a cube of the same files are laid out alike.
namespace varnolt::cube {

inline constexpr const char* kConventions = "CF-1.8";

// The value that marks a cell without a quantity (a fill code, or a field that is no code) in a cube.
inline constexpr float kFill = -999.0f;

// The dimension of the two edges of each cell in a bounds variable.
inline constexpr const char* kBoundsDimension = "nv";

// An attribute whose value is text.
struct TextAttribute {
    const char* name;
    const char* value;
};

// A coordinate variable and its bounds variable, CF style.
struct Axis {
    const char* name;
    const char* boundsName;
    const char* standardName;
    const char* longName;
    const char* units;
    const char* axis;

    // The coordinate variable's attributes, in the order they are written.
    constexpr std::array<TextAttribute, 5> Attributes() const {
        return {{{"standard_name", standardName},
                 {"long_name", longName},
                 {"units", units},
                 {"axis", axis},
                 {"bounds", boundsName}}};
    }
};

// Time in days since 1970-01-01 (the values of TimeSpanOf), on the standard calendar.
inline constexpr Axis kTime{"time", "time_bnds", "time", "time", "days since 1970-01-01", "T"};
inline constexpr TextAttribute kTimeCalendar{"calendar", "standard"};
inline constexpr Axis kLatitude{"lat", "lat_bnds", "latitude", "latitude", "degrees_north", "Y"};
inline constexpr Axis kLongitude{"lon", "lon_bnds", "longitude", "longitude", "degrees_east", "X"};

// The scalar variable of the grid mapping (grid_crs.h), which the data variable names by this attribute.
inline constexpr const char* kCrsVariable = "crs";
// Its value, which means nothing (the attributes say it all) but is written, so that every reader sees one
// value rather than the NetCDF library's fill.
inline constexpr int kCrsValue = 0;
inline constexpr TextAttribute kGridMapping{"grid_mapping", kCrsVariable};

// An attribute of the grid mapping: a text, or (text null) a number.
struct CrsAttribute {
    const char* name;
    const char* text;
    double number;
};

// The grid mapping's attributes in the order they are written: CF's latitude_longitude on the WGS 84
// ellipsoid, with its WKT under both names readers look for (CF's crs_wkt, GDAL's spatial_ref).
inline constexpr std::array<CrsAttribute, 6> kCrsAttributes{{
    {"grid_mapping_name", kGridMappingName, 0.0},
    {"semi_major_axis", nullptr, kSemiMajorAxis},
    {"inverse_flattening", nullptr, kInverseFlattening},
    {"longitude_of_prime_meridian", nullptr, kPrimeMeridian},
    {"crs_wkt", kGridCrsWkt, 0.0},
    {"spatial_ref", kGridCrsWkt, 0.0},
}};

// The data variable's text attributes in the order they are written (its fill is kFill): an attribute
// whose value is empty is left out.
inline std::array<TextAttribute, 5> VariableAttributes(const char* longName, const char* units,
                                                       const char* standardName, const char* cellMethods) {
    return {{{"long_name", longName},
             {"units", units},
             {"standard_name", standardName},
             {"cell_methods", cellMethods},
             {kGridMapping.name, kGridMapping.value}}};
}

// The variables of one text per time step: the grid file the step came from, and its first line.
inline constexpr TextAttribute kInputFile{"input_file", "grid file of the time step"};
inline constexpr TextAttribute kInputFirstLine{"input_first_line", "first line of the time step's grid file"};

}  // namespace varnolt::cube
