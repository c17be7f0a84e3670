// Writes one generated grid file for the Python tests: `make_grid OUTPUT [KEY=VALUE ...]` with the keys
// columns, bands, west, lonstep, south, latstep (the grid, by its first cell's centre and its steps),
// dateline (the whole first line, which names the product and the date) and field:
// "family" (default) gives cell (i, j) the code (7 i + 31 j) mod 900 + 10, with "999" at (3, 2), "0" at
// (4, 2), "***" at (5, 2) and "-" followed by (i + j) mod 99 wherever i + j is a multiple of 11;
// "day:D" gives 200 + (i + 3 j + D) mod 300; "zeros:B" gives "0" in the B bands j < B and "day:0"
// elsewhere (the polar night of an ozone file); "odd" is "family" with fields that are odd numbers or none
// (" .5", "1 2", "  -", "-0", "+12", "4.", blanks) in turn along its third band.
// Option damage (a name of examples::DamagedGrids) damages the file so that it gives the 288 x 180 grid no
// more. `make_grid --damaged` lists those names, each with the first line at fault and the first by the TOMS
// rules (0 when they read the file whole). Option undamaged (a name of examples::UndamagedGrids: other line
// ends, trailing blanks, card images) changes the file in a way that keeps every value where the rules read
// it; `make_grid --undamaged` lists those names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>

#include "grid_generator.h"

namespace {

std::string FamilyField(int i, int j) {
    if (j == 2 && i == 3) {
        return "999";
    }
    if (j == 2 && i == 4) {
        return "0";
    }
    if (j == 2 && i == 5) {
        return "***";
    }
    if ((i + j) % 11 == 0) {
        char text[8];
        std::snprintf(text, sizeof text, "-%d", (i + j) % 99);
        return text;
    }
    return std::to_string((7 * i + 31 * j) % 900 + 10);
}

// The fields of "odd": texts a table writes as they stand and a reader must read as the table's text reads.
std::string OddField(int i, int j) {
    static const char* const kOdd[] = {" .5", "1 2", "  -", "-0", "+12", "4.", "   ", " -7", "e+1", "1e2"};
    if (j == 3) {
        return kOdd[i % (sizeof kOdd / sizeof kOdd[0])];
    }
    return FamilyField(i, j);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--damaged") {
        for (const varnolt::examples::DamagedGrid& damaged : varnolt::examples::DamagedGrids()) {
            std::printf("%s %zu %zu\n", damaged.name, damaged.line, damaged.tomsLine);
        }
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--undamaged") {
        for (const varnolt::examples::UndamagedGrid& undamaged : varnolt::examples::UndamagedGrids()) {
            std::printf("%s\n", undamaged.name);
        }
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_grid OUTPUT [KEY=VALUE ...]\n");
        return 2;
    }
    std::map<std::string, std::string> options;
    for (int k = 2; k < argc; ++k) {
        const std::string argument = argv[k];
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "make_grid: %s is no KEY=VALUE\n", argv[k]);
            return 2;
        }
        options[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    varnolt::examples::GridShape shape;
    const auto number = [&](const char* key, auto& target) {
        if (const auto found = options.find(key); found != options.end()) {
            target = static_cast<std::remove_reference_t<decltype(target)>>(std::atof(found->second.c_str()));
        }
    };
    number("columns", shape.longitudes);
    number("bands", shape.latitudes);
    number("west", shape.westCentre);
    number("lonstep", shape.longitudeStep);
    number("south", shape.southCentre);
    number("latstep", shape.latitudeStep);
    if (options.count("dateline") != 0) {
        shape.dateLine = options["dateline"];
    }
    varnolt::examples::CellField field = FamilyField;
    if (const std::string kind = options.count("field") != 0 ? options["field"] : "family"; kind == "odd") {
        field = OddField;
    } else if (kind != "family") {
        if (kind.rfind("day:", 0) == 0) {
            const int day = std::atoi(kind.c_str() + 4);
            field = [day](int i, int j) { return std::to_string(200 + (i + 3 * j + day) % 300); };
        } else if (kind.rfind("zeros:", 0) == 0) {
            const int bands = std::atoi(kind.c_str() + 6);
            field = [bands](int i, int j) {
                return j < bands ? std::string("0") : std::to_string(200 + (i + 3 * j) % 300);
            };
        } else {
            std::fprintf(stderr, "make_grid: field must be family, odd, day:D or zeros:B\n");
            return 2;
        }
    }
    std::string text = varnolt::examples::MakeGridText(shape, field);
    if (const auto damage = options.find("damage"); damage != options.end()) {
        const auto& grids = varnolt::examples::DamagedGrids();
        const auto found =
            std::find_if(grids.begin(), grids.end(), [&](const auto& g) { return g.name == damage->second; });
        if (found == grids.end()) {
            std::fprintf(stderr, "make_grid: no damage %s\n", damage->second.c_str());
            return 2;
        }
        text = found->damage(text);
    }
    if (const auto undamaged = options.find("undamaged"); undamaged != options.end()) {
        const auto& grids = varnolt::examples::UndamagedGrids();
        const auto found = std::find_if(grids.begin(), grids.end(),
                                        [&](const auto& g) { return g.name == undamaged->second; });
        if (found == grids.end()) {
            std::fprintf(stderr, "make_grid: no undamaged change %s\n", undamaged->second.c_str());
            return 2;
        }
        text = found->change(text);
    }
    return varnolt::examples::WriteGeneratedFile(argv[1], text) ? 0 : 1;
}
