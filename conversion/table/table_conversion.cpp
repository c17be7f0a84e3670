#include "table/table_conversion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "base/conversion_error.h"
#include "grid/grid_crs.h"
#include "grid/grid_lines.h"
#include "product/grid_contents.h"
#include "product/product.h"
#include "table/grid_tables.h"

namespace varnolt {

namespace {

// The writer's buffer: large enough that writes are few, small enough that a run touches little fresh
// memory (a run converts one file of about 1.5 MB of table).
constexpr std::size_t kTableBufferSize = 64 * 1024;

}  // namespace

namespace {

// What a table is made with, from the settings: the filters, the number format and the rules (with the
// decoder of the file's product when Value is decoded), and the file's grid.
struct SettingsRun {
    ConversionFlags flags;
    NumberFormat format;
    TableRules rules;
    GridChoice choice;
    const ConversionBounds& bounds;

    SettingsRun(std::string_view bytes, const TableSettings& settings, std::string_view fileName)
        : bounds(settings.bounds) {
        flags.BoundsEnabled = settings.boundsEnabled;
        flags.Ignore999 = settings.ignore999;
        format.decimalSeparator = settings.decimalSeparator;
        format.longitudesFrom0To360 = settings.longitudesFrom0To360;
        rules.drops = settings.drops;
        rules.dropFill = settings.dropFill;
        choice = ChooseGrid(bytes, settings.grid);
        if (settings.decode) {
            rules.decoder = &DecoderFor(ProductOfFile(bytes, fileName, settings.product).product);
        }
    }

    TableRun Run() const { return TableRun{choice, bounds, flags, rules, format}; }
};

}  // namespace

void ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                      ConversionProgress& progress, std::string_view fileName) {
    std::optional<SettingsRun> run;
    try {
        run.emplace(bytes, settings, fileName);
    } catch (const ConversionError& error) {
        sink.CloseQuietly();
        throw WithNulByte(bytes, error);
    } catch (...) {
        sink.CloseQuietly();
        throw;
    }
    PointTableWriter writer(sink, kTableBufferSize);
    try {
        WriteTable(writer, [&] {
            progress.Started();
            ConvertChosenGrid(bytes, run->Run(), writer, progress);
        });
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

PointColumns ConvertGridColumns(std::string_view bytes, const TableSettings& settings,
                                std::string_view fileName) {
    PointColumns columns;
    ConvertGridColumns(bytes, settings, fileName, columns);
    return columns;
}

void ConvertGridColumns(std::string_view bytes, const TableSettings& settings, std::string_view fileName,
                        PointColumns& columns) {
    try {
        const SettingsRun run(bytes, settings, fileName);
        columns.Clear();
        // Room for a row per cell of the grid at once (growing four columns row by row costs more than the
        // walk), but never more than the file's fields of 3 characters could fill.
        const auto cells = static_cast<std::size_t>(std::max(0LL, GeometryOf(run.choice).CellCount()));
        columns.Reserve(std::min(cells, bytes.size() / 3));
        ConversionProgress quiet;
        ConvertChosenGrid(bytes, run.Run(), columns, quiet);
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

std::string SetTableBox(TableSettings& settings, const std::array<BoxSide, 4>& sides) {
    static constexpr const char* kEdgeTexts[4] = {"-180", "180", "-90", "90"};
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
    if (bounds.West == bounds.East) {
        return "the west and east bounds are both " + shown(0) +
               ": the box would hold no longitude (a west bound east of the east bound crosses the date "
               "line)";
    }
    if (!(bounds.South < bounds.North)) {
        return "the south bound (" + shown(2) + ") must be less than the north bound (" + shown(3) + ")";
    }
    return {};
}

}  // namespace varnolt
