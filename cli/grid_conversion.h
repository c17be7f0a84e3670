#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion_pass.h"
#include "grid_declaration.h"
#include "header_grid.h"

namespace varnolt::cli {

// How a file's grid is chosen: by the declaration of lines 2 and 3 when there is one (auto), always by it
// (header), or always by the window's rules for the 288 x 180 TOMS grid (toms).
enum class GridMode { Auto, Toms, Header };

// What every table of one invocation is made with.
struct TableSettings {
    ConversionBounds bounds = ConversionBounds::WholeWorld();
    bool boundsEnabled = false;
    bool ignore999 = false;
    DropValues drops;
    char decimalSeparator = '.';
    GridMode grid = GridMode::Auto;
};

struct GridChoice {
    bool byDeclaration = false;   // false: the TOMS rules
    GridDeclaration declaration;  // when byDeclaration
    std::string reason;           // why, in words
};

// The first `count` lines of a file's bytes (fewer when the file has fewer), split as grid files are.
std::vector<std::string_view> LeadingLines(std::string_view bytes, std::size_t count);

// Chooses the grid of a file by `mode`. Throws ConversionError when the mode needs a declaration that is
// missing, or lines 2 and 3 begin one that cannot be read.
GridChoice ChooseGrid(std::string_view bytes, GridMode mode);

// Converts the bytes of a grid file into a table written to `sink` and closed: the steps of the window's
// conversion pass (Started, load, LinesLoaded, the walk, close) with its writer and filters, the walk
// being the pass's own on the TOMS rules (with --drop-value applied after the pass's filters) or that of
// the declared grid. Every failure leaves as an exception after the sink has been closed.
void ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                      ConversionProgress& progress);

}  // namespace varnolt::cli
