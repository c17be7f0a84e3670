#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "series/cube_attributes.h"
#include "series/cube_layout.h"
#include "series/time_series.h"

namespace varnolt {

// What a cube describes: its variable and the file's global attributes.
struct CubeDescription {
    std::string variableName;  // e.g. "total_ozone"
    std::string longName;
    std::string units;                              // UDUNITS text
    std::string standardName;                       // empty: none
    std::string cellMethods;                        // e.g. "time: mean" for monthly means; empty: none
    std::vector<cube::GlobalAttribute> attributes;  // in the order they are written (cube_attributes.h)
};

// The value that marks a cell without a quantity (a fill code, or a field that is no code) in a cube.
inline constexpr float kCubeFill = cube::kFill;

// Writes a NetCDF-4 file laid out as cube_layout.h describes, holding a cube (time, lat, lon) of float32, one
// time step at a time: memory stays that of one slice however many steps there are. Each step is a chunk of
// its own, compressed with deflate and shuffle. The data variable names the grid mapping `crs` (WGS 84);
// beside `time` two string variables name each step's input file and that file's first line. Every failure
// throws a ConversionError naming `path`.
class CubeWriter {
  public:
    // Creates `path` (replacing a file there) and writes everything but the slices: the dimensions, the
    // coordinates and their bounds, the attributes. Messages name `displayName`, the name the user gave
    // (`path` is the hidden temporary name the cube is written under).
    CubeWriter(const std::string& path, const std::string& displayName, const GridGeometry& geometry,
               const GridWindow& window, std::size_t timeSteps, const CubeDescription& description);
    ~CubeWriter();  // closes an unclosed file; the caller removes it
    CubeWriter(const CubeWriter&) = delete;
    CubeWriter& operator=(const CubeWriter&) = delete;

    // Writes step `index`: `values` holds window.CellCount() values, band by band from the south, each band
    // from the west; `inputFile` and `firstLine` describe where they came from.
    void WriteStep(std::size_t index, const TimeSpan& time, const std::vector<float>& values,
                   const std::string& inputFile, const std::string& firstLine);
    // Closes the file, reporting a failure to write what is left.
    void Close();

    // True once a write has failed (a full disk, say): the NetCDF library's storage layer may then keep
    // that file in a state that its own clean-up at the end of the process cannot take apart (it crashes
    // there). A program that sees this ends without running that clean-up, after removing the file.
    static bool LibraryUnsettled();

  private:
    std::string path_;
    std::string displayName_;
    GridWindow window_;
    std::size_t timeSteps_;
    int ncid_ = -1;
    int timeVar_ = -1;
    int timeBoundsVar_ = -1;
    int dataVar_ = -1;
    int inputFileVar_ = -1;
    int firstLineVar_ = -1;
};

}  // namespace varnolt
