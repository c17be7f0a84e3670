#pragma once

// The coordinate reference system of every grid: longitude and latitude on the WGS 84 ellipsoid (EPSG:4326),
// as writers describe it (CF's latitude_longitude grid mapping, with its WKT).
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

}  // namespace varnolt
