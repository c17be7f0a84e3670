#pragma once

#include <optional>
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
    Absent,      // neither line 2 nor line 3 starts a declaration
    Declared,    // both lines declare their axis, and the two agree with themselves
    Broken,      // a declaration was begun but cannot be read, or its numbers contradict each other
    Impossible,  // the lines declare a grid that cannot be: the axes in the wrong order, or centres off the
                 // globe
};

// What a broken declaration still says plainly: the bin count of an axis ("288 bins") and its step
// ("(1.25 degree steps)"), each where it stands whole after the axis's word; nothing where it cannot be read.
struct AxisHints {
    std::optional<int> count;
    std::optional<double> step;
};

struct DeclarationReading {
    DeclarationStatus status = DeclarationStatus::Absent;
    GridDeclaration grid;      // valid when Declared
    std::string problem;       // when Broken or Impossible: the line number and what is wrong with it
    AxisHints longitudeHints;  // when Broken
    AxisHints latitudeHints;
};

// The largest grid a declaration may name: IDs are 32-bit, and each cell needs its own row.
inline constexpr long long kMaxDeclaredCells = 2'147'483'646LL;
inline constexpr int kMaxDeclaredBins = 1'000'000;

// Reads the declaration from the second and third lines of a file (indices 1 and 2). The lines are read by
// pattern: "Longitudes" / "Latitudes" (any letter case) and a colon, the bin count, words up to the first
// centre, its hemisphere letter, "to", the other centre and its letter, and optionally "(S degree steps)";
// blanks may be any number anywhere between the parts. A line begins a declaration when its axis word
// stands at its start, after blanks and at most two other stray characters ("1Latitudes :"). Latitudes
// must lie from 90 S to 90 N; longitudes from 360 W to 360 E, their cells covering the globe at most once.
DeclarationReading ReadGridDeclaration(std::string_view line2, std::string_view line3);

}  // namespace varnolt
