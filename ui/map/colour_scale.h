#pragma once

// The colours of a map: the colour tables of data/colours/ (the ones installed for gdaldem color-relief,
// compiled in at build time by colour_tables.cmake) and the scale a grid is drawn on.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnolt {
struct ProductInfo;
}

namespace varnolt::map {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// One entry of a colour table: a value of the quantity and its colour.
struct ColourStop {
    double value;
    Rgba colour;
};

// A colour table as data/colours/ holds it: its file name, the colour of no data ("nv") and the stops in
// the order of their values.
struct ColourTable {
    std::string_view name;
    Rgba noData;
    std::span<const ColourStop> stops;
};

// Every table of data/colours/.
std::span<const ColourTable> ColourTables();
// The table of that file name ("ozone.txt"); null when there is none.
const ColourTable* ColourTableNamed(std::string_view name);

// The scale a grid is drawn on: the colours of its stops, linearly between two stops and the colour of
// the nearest end beyond them (as gdaldem color-relief colours). The colour bar gives each pair of
// neighbouring stops the same width, so that a table on a logarithmic scale reads as one.
class ColourScale {
  public:
    ColourScale() = default;
    explicit ColourScale(std::vector<ColourStop> stops);

    // The scale of a file's product: the colour table of its quantity (ProductInfo::GetQuantity: the
    // variant's for an irradiance file); for a product without one, a neutral scale from `lowest` to
    // `highest`, the quantities the file holds (the codes themselves for an unknown product).
    static ColourScale ForProduct(const ProductInfo& product, double lowest, double highest);
    // A neutral scale (dark slate to pale sand) from `lowest` to `highest`, in three stops.
    static ColourScale Neutral(double lowest, double highest);

    Rgba At(double value) const;
    // The colour at `fraction` of the colour bar's length (0 its first stop, 1 its last).
    Rgba AtBarFraction(double fraction) const;
    // The value at `fraction` of the colour bar's length.
    double ValueAtBarFraction(double fraction) const;

    const std::vector<ColourStop>& Stops() const { return m_stops; }

  private:
    std::vector<ColourStop> m_stops;
};

// A number of a colour bar's ticks: as short as reads back the same ("0.25", "-2", "10000").
std::string ScaleNumberText(double value);

}  // namespace varnolt::map
