#include "grid/grid_reading.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace varnolt {

namespace {

std::string Shape(const GridDeclaration& grid) {
    return std::to_string(grid.longitudes.count) + " x " + std::to_string(grid.latitudes.count);
}

// The tolerance is absolute, in degrees. It absorbs rounding in a step worked out from the two end
// centres, which an exact comparison could reject.
bool Near(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

// A damaged declaration still declares another grid than the TOMS grid where a bin count or step that it
// says plainly differs from the TOMS grid's.
bool DeclaresOtherThanToms(const DeclarationReading& reading) {
    // A hint that could not be read counts as no difference, so a reading without hints declares
    // nothing else. A count of 360 against 288 columns differs even when the step is unreadable.
    const auto differs = [](const AxisHints& hints, int count, double step) {
        return (hints.count && *hints.count != count) || (hints.step && !Near(*hints.step, step));
    };
    return differs(reading.longitudeHints, kTomsGrid.columns, kTomsGrid.longitudeStep) ||
           differs(reading.latitudeHints, kTomsGrid.bands, kTomsGrid.latitudeStep);
}

// The words of a declaration whose bands run from the north: grid files give their bands from the south,
// and such a file is refused rather than read upside down.
std::string Reversed(const GridDeclaration& grid) {
    // The sign moves into the letter: -89.5 becomes "89.5 S". Zero takes the positive letter, "0
    // N".
    const auto centre = [](double value, char negative, char positive) {
        char text[48];
        std::snprintf(text, sizeof text, "%g %c", std::fabs(value), value < 0 ? negative : positive);
        return std::string(text);
    };
    const AxisDeclaration& lat = grid.latitudes;
    // Only latitudes are tested. Equal ends, as with a single band, are not reversed, and the
    // empty string returned then is how ChooseGrid knows to go on.
    if (lat.first > lat.last) {
        return "line 3 declares the bands from the north (" + centre(lat.first, 'S', 'N') + " to " +
               centre(lat.last, 'S', 'N') + "); a grid file gives them from the south";
    }
    return {};
}

// A declaration that fails the grid's choice, with the grid the TOMS rules would read instead.
ConversionError DeclarationFailure(Failure what, std::size_t line, std::string detail) {
    FailureCause cause{what, line, 0, std::move(detail)};
    cause.tomsGrid = TomsShape();
    return ConversionError(std::move(cause));
}

}  // namespace

std::optional<GridMode> GridModeNamed(std::string_view name) {
    constexpr auto kNames = GridModeNames();
    for (std::size_t mode = 0; mode < kNames.size(); ++mode) {
        if (name == kNames[mode]) {
            // The position of the name is the enum value, so GridModeNames and GridMode must keep
            // the same order: index 2, "header", gives GridMode::Header.
            return static_cast<GridMode>(mode);
        }
    }
    return std::nullopt;
}

// Lowest() makes the order of the named ends irrelevant here. ChooseGrid refuses bands declared
// from the north before it asks this in auto mode.
bool IsTomsGrid(const GridDeclaration& declaration) {
    const AxisDeclaration& lon = declaration.longitudes;
    const AxisDeclaration& lat = declaration.latitudes;
    return lon.count == kTomsGrid.columns && Near(lon.Lowest(), kTomsGrid.westCentre) &&
           Near(lon.step, kTomsGrid.longitudeStep) && lat.count == kTomsGrid.bands &&
           Near(lat.Lowest(), kTomsGrid.southCentre) && Near(lat.step, kTomsGrid.latitudeStep);
}

GridDeclaration TomsDeclaration() {
    GridDeclaration toms;
    toms.longitudes = {kTomsGrid.columns, kTomsGrid.westCentre, kTomsGrid.EastCentre(),
                       kTomsGrid.longitudeStep};
    toms.latitudes = {kTomsGrid.bands, kTomsGrid.southCentre, kTomsGrid.NorthCentre(),
                      kTomsGrid.latitudeStep};
    return toms;
}

std::vector<std::string_view> LeadingLines(std::string_view bytes, std::size_t count) {
    // Header lines are short: split a prefix, and the whole only when the prefix did not hold them all
    // with a line after them (which shows the last one complete).
    constexpr std::size_t kPrefix = 4096;
    std::vector<std::string_view> lines;
    const auto collect = [&](std::string_view text) {
        lines.clear();
        ForEachGridLine(text, [&](std::string_view line) {
            // Keeps one line more than asked: for a count of 3, a fourth line proves that the
            // third was not cut at the end of the prefix.
            if (lines.size() <= count) {
                lines.push_back(line);
            }
        });
    };
    collect(bytes.substr(0, kPrefix));
    // Exactly `count` lines are not enough, since the last may be cut short. The second pass
    // starts afresh on the whole text, so nothing from the prefix is kept twice.
    if (bytes.size() > kPrefix && lines.size() <= count) {
        collect(bytes);
    }
    if (lines.size() > count) {
        lines.resize(count);
    }
    return lines;
}

GridHead RecogniseGridHead(std::string_view head) {
    const std::vector<std::string_view> lines = LeadingLines(head, 4);
    // The size test guards lines[2]. An impossible declaration counts as Declared too, as only
    // Absent is excluded.
    if (lines.size() >= 3 && ReadGridDeclaration(lines[1], lines[2]).status != DeclarationStatus::Absent) {
        return GridHead::Declared;
    }
    if (lines.size() < 4 || !IsTomsFullLine(lines[3])) {
        return GridHead::None;
    }
    for (const char c : lines[0]) {
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative,
        // below 0x20, and refuse a title with accented letters.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            return GridHead::None;
        }
    }
    return GridHead::TomsLines;
}

GridChoice ChooseGrid(std::string_view bytes, GridMode mode) {
    GridChoice choice;
    const std::vector<std::string_view> header = LeadingLines(bytes, 3);
    // A file with fewer than three lines gives empty views for those it lacks, so the header is
    // not indexed past its end.
    const DeclarationReading reading =
        ReadGridDeclaration(header.size() > 1 ? header[1] : std::string_view(),
                            header.size() > 2 ? header[2] : std::string_view());
    // This mode returns before the switch, so a broken or impossible declaration does not throw
    // here. Only one that reads well and differs from the TOMS grid is noted, for Warning.
    if (mode == GridMode::Toms) {
        choice.why = GridReason::TomsAsked;
        if (reading.status == DeclarationStatus::Declared && !IsTomsGrid(reading.grid)) {
            choice.ignoredGrid = Shape(reading.grid);
        }
        return choice;
    }
    switch (reading.status) {
        case DeclarationStatus::Declared:
            // Comes before the TOMS test because IsTomsGrid ignores direction: the TOMS grid
            // declared from north to south would otherwise be accepted and read upside down.
            if (std::string reversed = Reversed(reading.grid); !reversed.empty()) {
                throw DeclarationFailure(Failure::DeclarationImpossible, 0, std::move(reversed));
            }
            choice.declared = true;
            choice.declaration = reading.grid;
            // Header mode skips this branch, so there even a declared TOMS grid is held strictly
            // to its declared layout.
            if (mode == GridMode::Auto && IsTomsGrid(reading.grid)) {
                choice.why = GridReason::TomsDeclared;
                return choice;
            }
            choice.byDeclaration = true;
            choice.why = GridReason::Declared;
            return choice;
        case DeclarationStatus::Impossible:
            throw DeclarationFailure(Failure::DeclarationImpossible, 0, reading.problem);
        case DeclarationStatus::Broken:
            // Header mode cannot do without a readable declaration. Auto mode falls back to the
            // TOMS rules only if no hint contradicts them: a plain "360 bins" for the longitudes
            // throws, while an unreadable count beside a step of 1.25 does not.
            if (mode == GridMode::Header || DeclaresOtherThanToms(reading)) {
                throw DeclarationFailure(Failure::DeclarationUnreadable, 0, reading.problem);
            }
            choice.why = GridReason::TomsDamaged;
            choice.damage = reading.problem;
            return choice;
        case DeclarationStatus::Absent:
            break;
    }
    if (mode == GridMode::Header) {
        throw DeclarationFailure(Failure::DeclarationMissing, 2, {});
    }
    choice.why = GridReason::TomsUndeclared;
    return choice;
}

std::string GridChoice::Reason(const FrontEndTerms& terms) const {
    switch (why) {
        case GridReason::TomsAsked:
            return "the " + TomsShape() + " TOMS grid, as " + std::string(terms.tomsGrid) +
                   " asks (lines 2 and 3 are not read)";
        case GridReason::TomsDeclared:
            return "the " + TomsShape() + " TOMS grid that lines 2 and 3 declare, read by the TOMS rules";
        case GridReason::Declared:
            return "the " + Shape(declaration) + " grid that lines 2 and 3 declare";
        case GridReason::TomsUndeclared:
            return "the " + TomsShape() + " TOMS grid, since lines 2 and 3 declare none";
        case GridReason::TomsDamaged:
            return "the " + TomsShape() +
                   " TOMS grid, by the TOMS rules: the declaration on lines 2 and 3 is damaged "
                   "but declares no other grid";
        case GridReason::None:
            break;
    }
    return {};
}

std::string GridChoice::Warning(const FrontEndTerms& terms) const {
    // ChooseGrid sets at most one of the two texts, `damage` in auto mode and `ignoredGrid` in
    // toms mode, so the order of these tests hides nothing.
    if (!damage.empty()) {
        return "damaged declaration: " + damage;
    }
    if (!ignoredGrid.empty()) {
        return "lines 2 and 3 declare the " + ignoredGrid + " grid, which " + std::string(terms.tomsGrid) +
               " reads as the " + TomsShape() + " TOMS grid";
    }
    return {};
}

GridGeometry GeometryOf(const GridChoice& choice) {
    GridGeometry geometry;
    // Without a declared layout the member defaults stand, and they are the TOMS grid. A choice
    // that was never made therefore gives TOMS geometry as well.
    if (choice.byDeclaration) {
        const HeaderGrid grid(choice.declaration);
        geometry.columns = grid.Columns();
        geometry.bands = grid.Bands();
        geometry.west = grid.Longitude(0);
        geometry.south = grid.Latitude(0);
        geometry.longitudeStep = grid.LongitudeStep();
        geometry.latitudeStep = grid.LatitudeStep();
    }
    return geometry;
}

std::vector<LayoutDeparture> FindLayoutDepartures(std::string_view bytes, const GridDeclaration& declaration,
                                                  std::size_t limit, std::size_t& total) {
    const HeaderGrid grid(declaration);
    std::vector<LayoutDeparture> found;
    total = 0;
    const auto add = [&](std::size_t index, std::string problem) {
        ++total;
        if (found.size() < limit) {
            found.push_back({index + 1, std::move(problem)});
        }
    };
    const std::size_t end = grid.LineCount();
    std::size_t index = 0;
    const std::size_t count = ForEachGridLine(bytes, [&](std::string_view line) {
        // Advances before the early returns below, so that `i` stays the line's index in the file
        // whichever branch is taken.
        const std::size_t i = index++;
        if (i < kFirstDataLine) {
            return;
        }
        if (i >= end) {
            // Each check throws at its first problem. Catching it per line lets the scan go on to
            // the next one, at the price of one departure per line at most.
            try {
                grid.CheckAfterLastBand(line, i);
            } catch (const ConversionError& error) {
                add(i, error.what());
            }
            return;
        }
        const std::size_t dataLine = i - kFirstDataLine;
        const int lines = grid.LinesPerBand();
        const int band = static_cast<int>(dataLine / static_cast<std::size_t>(lines));
        const int lineInBand = static_cast<int>(dataLine % static_cast<std::size_t>(lines));
        try {
            grid.CheckLine(line, i, band, lineInBand);
        } catch (const ConversionError& error) {
            add(i, error.what());
        }
    });
    try {
        grid.CheckLineCount(count);
    } catch (const ConversionError& error) {
        add(count, error.what());
    }
    return found;
}

}  // namespace varnolt
