/*
 * Turns up to four given sides into the box of the settings, or returns a text saying what is
 * wrong. The box and its flag are reset first, then each given side is tested and stored, and the
 * pairs are compared last. A text returned for an error leaves the settings partly changed.
 */
#include "table/table_settings.h"

#include <cmath>

#include "grid/grid_crs.h"

namespace varnolt {

std::string SetTableBox(TableSettings& settings, const std::array<BoxSide, 4>& sides) {
    static constexpr const char* kEdgeTexts[4] = {"-180", "180", "-90", "90"};
    // Gives a side as the user typed it, or the world's edge when it was not given, since a
    // message may name a side nobody set.
    const auto shown = [&](std::size_t side) {
        return sides[side].value ? sides[side].text : std::string(kEdgeTexts[side]);
    };
    ConversionBounds& bounds = settings.bounds;
    bounds = ConversionBounds::WholeWorld();
    bounds.roundTheGlobe = true;
    double* values[4] = {&bounds.West, &bounds.East, &bounds.South, &bounds.North};
    settings.boundsEnabled = false;
    for (std::size_t side = 0; side < 4; ++side) {
        if (!sides[side].value) {
            continue;
        }
        settings.boundsEnabled = true;
        const double value = *sides[side].value;
        if (!std::isfinite(value)) {
            return sides[side].name + ": '" + sides[side].text + "' is not a number of degrees";
        }
        const bool longitude = side < 2;
        if (!(longitude ? IsGivenLongitude(value) : IsGivenLatitude(value))) {
            return sides[side].name + ": '" + sides[side].text + "' is not " +
                   std::string(longitude ? kGivenLongitudeWords : kGivenLatitudeWords);
        }
        *values[side] = value;
    }
    if (!settings.boundsEnabled) {
        return {};
    }
    // Compared after the defaults are in place: a west of 180 given alone meets the default east
    // of 180 and is refused. A west above the east passes.
    if (bounds.West == bounds.East) {
        return "the west and east bounds are both " + shown(0) +
               ": the box would hold no longitude (a west bound east of the east bound crosses the date "
               "line)";
    }
    // Equal bounds are refused too, so a north of -90 given alone fails against the default south.
    if (!(bounds.South < bounds.North)) {
        return "the south bound (" + shown(2) + ") must be less than the north bound (" + shown(3) + ")";
    }
    return {};
}

}  // namespace varnolt
