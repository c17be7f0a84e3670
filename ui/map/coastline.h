#pragma once

// The coastlines the map draws over the cells: Natural Earth's 1:110m coastlines (public domain; "Made with
// Natural Earth"), kept in data/coastline/ne_110m_coastline.txt (its source and version in its header,
// made by tools/make_coastline.py) and compiled into the program at build time by coastline.cmake, so
// that neither building nor running needs the network or a file beside the program.
#include <cstdint>
#include <span>

#include "map_drawing.h"

namespace varnolt::map {

// The coastlines, from -180 to 180 and -90 to 90 degrees; none crosses the date line.
std::span<const GeoLine> Coastlines();

// The compiled form of the file: per coastline its number of points, its first point and then the change
// to each next, in hundredths of a degree.
std::span<const std::int16_t> CoastlineNumbers();

}  // namespace varnolt::map
