#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "grid/grid_declaration.h"
#include "grid/grid_lines.h"
#include "grid/grid_walk.h"
#include "grid/header_grid.h"

namespace varnolt {

// How a file's grid is chosen: by the declaration of lines 2 and 3 when there is one (auto), always by it
// (header), or always by the rules of the 288 x 180 TOMS grid (toms).
enum class GridMode { Auto, Toms, Header };

// The names of the modes that every front end takes, in the order of GridMode: "auto", "toms", "header".
// A front end's refusal of another name lists these, in its own words.
constexpr std::array<std::string_view, 3> GridModeNames() {
    return {"auto", "toms", "header"};
}

// The mode a front end's text names: one of GridModeNames (in lower case; the GDAL driver lowers its open
// option's value first); none for any other text.
std::optional<GridMode> GridModeNamed(std::string_view name);

// The TOMS grid (kTomsGrid) as a declaration, and whether a declaration declares it.
bool IsTomsGrid(const GridDeclaration& declaration);
GridDeclaration TomsDeclaration();

// Why a grid was chosen.
enum class GridReason {
    None,            // no grid is chosen yet
    TomsAsked,       // the TOMS rules, as the front end's choice asks
    TomsDeclared,    // lines 2 and 3 declare the TOMS grid, read by its rules
    Declared,        // lines 2 and 3 declare another grid, read strictly by that declaration
    TomsUndeclared,  // lines 2 and 3 declare nothing: the TOMS rules
    TomsDamaged,     // lines 2 and 3 begin a damaged declaration that names no other grid: the TOMS rules
};

struct GridChoice {
    // True: the file is read strictly by its declared layout. False: by the TOMS rules, where a line's kind
    // follows from its length, and the lines must give the whole TOMS grid.
    bool byDeclaration = false;
    bool declared = false;        // lines 2 and 3 declare a grid (then `declaration` holds it)
    GridDeclaration declaration;  // when declared
    GridReason why = GridReason::None;
    // What a reading by the TOMS rules set aside: the damage of a declaration that names no other grid
    // (naming the line), or, when the front end asked for the TOMS rules, the other grid declared ("360 x
    // 180"). Empty when nothing was.
    std::string damage;
    std::string ignoredGrid;

    // Why, in words, naming the front end's choice by `terms`; empty when no grid is chosen.
    std::string Reason(const FrontEndTerms& terms) const;
    // What was set aside, in words; empty when nothing was.
    std::string Warning(const FrontEndTerms& terms) const;
};

// The first `count` lines of a file's bytes (fewer when the file has fewer), split as grid files are.
std::vector<std::string_view> LeadingLines(std::string_view bytes, std::size_t count);

// What the first lines of a file say of it, for a caller that claims grid files by their head alone (the
// GDAL driver, the xarray engine's guess of a source it is not told). Declared: lines 2 and 3 begin a grid
// declaration (a broken one too, so that opening the file says what is wrong). TomsLines: without one, the
// first line is text (no control character but the tab) and the fourth a full data line by the TOMS rules
// (IsTomsFullLine), as every file the TOMS rules convert has. None: neither.
enum class GridHead { None, Declared, TomsLines };
GridHead RecogniseGridHead(std::string_view head);

// Chooses the grid of a file by `mode`. In auto mode a file is read strictly by its declaration only when
// lines 2 and 3 positively declare a grid other than the TOMS grid (another bin count or step that can be
// read); one that declares the TOMS grid, nothing, or a damaged declaration that names no other grid is
// read by the TOMS rules, as the window always read it. Throws ConversionError (DeclarationMissing,
// DeclarationUnreadable, DeclarationImpossible) when the mode needs a declaration that is missing or cannot
// be read, when a damaged declaration names another grid, and when the lines declare a grid that cannot be
// (in the wrong order, or off the globe).
GridChoice ChooseGrid(std::string_view bytes, GridMode mode);

// The cells of a grid as a raster: columns from the west edge eastwards, bands from the south northwards,
// positions given by their centres.
struct GridGeometry {
    int columns = kTomsGrid.columns;
    int bands = kTomsGrid.bands;
    double west = kTomsGrid.westCentre;    // centre of the first column
    double south = kTomsGrid.southCentre;  // centre of the first band
    double longitudeStep = kTomsGrid.longitudeStep;
    double latitudeStep = kTomsGrid.latitudeStep;

    double Longitude(int column) const { return west + column * longitudeStep; }
    double Latitude(int band) const { return south + band * latitudeStep; }
    long long CellCount() const { return static_cast<long long>(columns) * bands; }
    // The columns span the whole globe, so that the last lies next to the first across the date line.
    bool GoesRound() const {
        const double span = columns * longitudeStep;
        return span > 360.0 - 1e-6 && span < 360.0 + 1e-6;
    }
};

GridGeometry GeometryOf(const GridChoice& choice);

// One data line of a file as the walk of its chosen grid gives it: its index in the file (0-based), the band
// it belongs to (0: the southernmost), and its `values` fields of 3 characters from `fields` on, which
// hold the cells firstColumn, firstColumn + 1, ... of that band (0: the westernmost).
struct GridLineCells {
    std::size_t index = 0;
    int band = 0;
    int firstColumn = 0;
    int values = 0;
    const char* fields = nullptr;

    std::string_view Field(int k) const { return {fields + 3 * static_cast<std::size_t>(k), 3}; }
};

// The one walk of a grid file: its data lines by the grid `choice` chose, the TOMS rules (WalkTomsGrid) or
// the declared layout (WalkHeaderGrid), calling onLine(const GridLineCells&) for each line, in file order.
// Every cell of GeometryOf(choice) comes once, with its whole field. A line that departs from the declared
// layout, or by the TOMS rules one that would not give the whole TOMS grid, throws a ConversionError naming
// it, as does a file with too few lines. Returns the number of lines in the file.
template <typename OnLine>
std::size_t WalkChosenGrid(std::string_view bytes, const GridChoice& choice, OnLine&& onLine) {
    if (choice.byDeclaration) {
        const HeaderGrid grid(choice.declaration);
        return WalkHeaderGrid(
            bytes, grid,
            [&](std::size_t index, int band, std::string_view line, std::size_t origin, int firstColumn,
                int values) {
                onLine(GridLineCells{index, band, firstColumn, values, line.data() + origin});
            });
    }
    return WalkTomsGrid(bytes, [&](std::size_t index, std::string_view line, GridWalk& walk) {
        // The walk reads only lines whose fields are whole, at their origin.
        const LineKind kind = ClassifyLine(line);
        onLine(
            GridLineCells{index, walk.band, walk.cellInBand, CellsOf(kind), line.data() + FieldOrigin(line)});
        walk.PassLine(kind);
    });
}

// Every cell of a file by its chosen grid (WalkChosenGrid): onCell(int column, int band, std::string_view
// field) for each, in file order. Returns the number of lines in the file.
template <typename OnCell>
std::size_t ForEachGridCell(std::string_view bytes, const GridChoice& choice, OnCell&& onCell) {
    return WalkChosenGrid(bytes, choice, [&](const GridLineCells& line) {
        for (int k = 0; k < line.values; ++k) {
            onCell(line.firstColumn + k, line.band, line.Field(k));
        }
    });
}

// A line of a file that departs from its declared layout.
struct LayoutDeparture {
    std::size_t line = 0;  // 1-based
    std::string problem;   // what is wrong, naming the line
};

// Every line of `bytes` that departs from the layout of `declaration`, in file order, at most `limit` of
// them kept; `total` gets the number found (missing lines at the end count as one departure).
std::vector<LayoutDeparture> FindLayoutDepartures(std::string_view bytes, const GridDeclaration& declaration,
                                                  std::size_t limit, std::size_t& total);

}  // namespace varnolt
