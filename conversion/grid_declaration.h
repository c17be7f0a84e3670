#pragma once

#include <string>
#include <string_view>

namespace varnolt {

// One axis of a grid as a file declares it on its second or third header line, e.g.
// " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)  ".
// Centres are in degrees, west and south negative.
struct AxisDeclaration {
    int count = 0;       // number of bins (cell centres)
    double first = 0.0;  // the centre named first
    double last = 0.0;   // the centre named after "to"
    double step = 0.0;   // distance of neighbouring centres; from the ends when the line names no step

    // The westernmost (or southernmost) centre: cells and bands run from there eastwards (northwards).
    double Lowest() const { return first < last ? first : last; }
};

struct GridDeclaration {
    AxisDeclaration longitudes;
    AxisDeclaration latitudes;
};

enum class DeclarationStatus {
    Absent,    // neither line 2 nor line 3 starts a declaration
    Declared,  // both lines declare their axis, and the two agree with themselves
    Broken,    // a declaration was begun but cannot be read, or its numbers contradict each other
};

struct DeclarationReading {
    DeclarationStatus status = DeclarationStatus::Absent;
    GridDeclaration grid;  // valid when Declared
    std::string problem;   // when Broken: the line number and what is wrong with it
};

// The largest grid a declaration may name: IDs are 32-bit, and each cell needs its own row.
inline constexpr long long kMaxDeclaredCells = 2'147'483'646LL;
inline constexpr int kMaxDeclaredBins = 1'000'000;

// Reads the declaration from the second and third lines of a file (indices 1 and 2). The lines are read by
// pattern: "Longitudes" / "Latitudes" (any letter case) and a colon, the bin count, words up to the first
// centre, its hemisphere letter, "to", the other centre and its letter, and optionally "(S degree steps)";
// blanks may be any number anywhere between the parts.
DeclarationReading ReadGridDeclaration(std::string_view line2, std::string_view line3);

}  // namespace varnolt
