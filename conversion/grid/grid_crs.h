#pragma once

#include <string_view>

// The coordinate reference system of every grid: longitude and latitude on the WGS 84 ellipsoid (EPSG:4326),
// as writers describe it (CF's latitude_longitude grid mapping, with its WKT); and the places a user may
// give in it.
namespace varnolt {

inline constexpr const char* kGridMappingName = "latitude_longitude";
inline constexpr double kSemiMajorAxis = 6378137.0;
inline constexpr double kInverseFlattening = 298.257223563;
inline constexpr double kPrimeMeridian = 0.0;
inline constexpr const char* kGridCrsWkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\","
    "\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],"
    "AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

// The places a user may give, the sides of a box and the sites of a series alike: latitudes from -90 to 90
// degrees, and longitudes from -180 to 360, those past 180 naming the place a turn further west (so that a
// box or a site can be given across the date line, or on a grid declared from 0 to 360 degrees).
constexpr bool IsGivenLatitude(double degrees) {
    return degrees >= -90.0 && degrees <= 90.0;
}
constexpr bool IsGivenLongitude(double degrees) {
    return degrees >= -180.0 && degrees <= 360.0;
}
// What a refusal says such a place is not.
inline constexpr std::string_view kGivenLatitudeWords = "a latitude from -90 to 90";
inline constexpr std::string_view kGivenLongitudeWords = "a longitude from -180 to 360";

}  // namespace varnolt
