#pragma once

#include <cstddef>
#include <string>

namespace varnolt {

// The TOMS grid and how its files lay it out: 288 columns of 1.25 degrees by 180 bands of 1 degree, the
// cells centred from 179.375 W and 89.5 S; each band, from the south, is written west to east as full lines
// of 25 three-character fields and one closing line of 13. Every other fact of the grid follows from these.
struct TomsGridLayout {
    int columns;
    int bands;
    double westCentre;   // centre of the first column
    double southCentre;  // centre of the first band
    double longitudeStep;
    double latitudeStep;
    int fullLineCells;
    int closingLineCells;

    constexpr double EastCentre() const { return westCentre + (columns - 1) * longitudeStep; }
    constexpr double NorthCentre() const { return southCentre + (bands - 1) * latitudeStep; }
    constexpr int FullLinesPerBand() const { return (columns - closingLineCells) / fullLineCells; }
    constexpr int LinesPerBand() const { return FullLinesPerBand() + 1; }
    constexpr int DataLines() const { return bands * LinesPerBand(); }
    constexpr long long CellCount() const { return static_cast<long long>(columns) * bands; }
};

inline constexpr TomsGridLayout kTomsGrid{288, 180, -179.375, -89.5, 1.25, 1.0, 25, 13};

// The full lines and the closing line of a band hold its columns exactly; the cells cover the globe once,
// from pole to pole, their centres symmetric about 0 degrees.
static_assert(kTomsGrid.FullLinesPerBand() * kTomsGrid.fullLineCells + kTomsGrid.closingLineCells ==
              kTomsGrid.columns);
static_assert(kTomsGrid.columns * kTomsGrid.longitudeStep == 360.0);
static_assert(kTomsGrid.bands * kTomsGrid.latitudeStep == 180.0);
static_assert(kTomsGrid.EastCentre() == -kTomsGrid.westCentre);
static_assert(kTomsGrid.NorthCentre() == -kTomsGrid.southCentre);

// "288 x 180".
inline std::string TomsShape() {
    return std::to_string(kTomsGrid.columns) + " x " + std::to_string(kTomsGrid.bands);
}

}  // namespace varnolt
