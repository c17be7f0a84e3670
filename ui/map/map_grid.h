#pragma once

// A grid read for the map: through the converter's one reader, as the Convert command reads it (the whole
// file by LoadInput, its grid chosen by what lines 2 and 3 declare, its product and date recognised beside
// the reader), with the scale it is drawn on, the texts of its title and colour bar, and the read-out of a
// cell.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour_scale.h"
#include "table/grid_contents.h"

namespace varnolt::map {

// A cell of a grid by its column (from the west) and band (from the south).
struct GridCell {
    int column = 0;
    int band = 0;
};

// The cell whose area holds the place (longitude and latitude in degrees, -180 to 180 and -90 to 90), or
// none outside the grid. A grid that goes round the globe from another longitude (0 to 360) is found
// there too, a turn away.
std::optional<GridCell> CellAt(const GridGeometry& geometry, double longitude, double latitude);

class MapGrid {
  public:
    // `path` as the input field gave it, `contents` as ReadGridContents gave them.
    MapGrid(std::string path, GridContents contents);

    const std::string& Path() const { return m_path; }
    const GridContents& Contents() const { return m_contents; }
    const GridGeometry& Geometry() const { return m_contents.geometry; }
    const ColourScale& Scale() const { return m_scale; }

    // The pixel (map_image.h) of each entry of the product's decoder (CodeDecoder::Entry, an index below
    // CodeDecoder::kEntries, as the contents' cells hold them): the scale's colour of its quantity, or 0
    // (no pixel the map draws) for a fill and for a field that is no code.
    std::uint32_t PixelOfEntry(std::uint16_t index) const { return m_pixels[index]; }
    bool AnyQuantity() const { return m_anyQuantity; }

    // The window's title: the file's name and its grid ("day001.epr, 288 x 180 grid").
    std::string Title() const;
    // The colour bar's caption: the product, its units and the file's date ("Reflectivity in %,
    // 1997-01-01"; "Unknown product, codes as they stand, no date").
    std::string ScaleCaption() const;

    // What the pointer at the place reads: the centre of its cell as a table writes it, the field as it
    // stands in the file and the quantity as --decode writes it, with its units: "Lon -179.375  Lat
    // -89.500  Field " 22"  Value 22 %"; for a fill "Value none (fill)", for a field that is no code
    // "Value none (no code)"; outside the grid "Lon 10.000  Lat 70.000  outside the grid" with the place
    // itself.
    std::string Readout(double longitude, double latitude) const;

  private:
    std::string m_path;
    GridContents m_contents;
    ColourScale m_scale;
    std::vector<std::uint32_t> m_pixels;
    bool m_anyQuantity = false;
};

// The outcome of reading a file for the map: the grid, or why there is none in the words the Convert
// command's failure gives (ui/command/failure_text.h: "The file /data/x.epr does not exist.", "The file is
// not a grid: line 7 ...").
struct MapLoad {
    std::shared_ptr<const MapGrid> grid;
    std::string reason;
};

// Reads the file the input field names. Never throws: every failure becomes the reason.
MapLoad LoadMapGrid(const std::string& path);

}  // namespace varnolt::map
