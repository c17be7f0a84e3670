#include "table_conversion.h"

#include <new>

#include "conversion_error.h"
#include "grid_contents.h"
#include "grid_lines.h"

namespace varnolt {

namespace {

// The writer's buffer: large enough that writes are few, small enough that a run touches little fresh
// memory (a run converts one file of about 1.5 MB of table).
constexpr std::size_t kTableBufferSize = 64 * 1024;

}  // namespace

void ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                      ConversionProgress& progress, std::string_view fileName) {
    ConversionFlags flags;
    flags.BoundsEnabled = settings.boundsEnabled;
    flags.Ignore999 = settings.ignore999;
    NumberFormat format;
    format.DecimalSeparator = settings.decimalSeparator;
    format.LongitudesFrom0To360 = settings.longitudesFrom0To360;
    TableRules rules;
    rules.drops = settings.drops;
    rules.dropFill = settings.dropFill;

    GridChoice choice;
    try {
        choice = ChooseGrid(bytes, settings.grid);
        if (settings.decode) {
            rules.decoder = &DecoderFor(ProductOfFile(bytes, fileName, settings.product).product);
        }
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
            ConvertGridBytes(bytes, choice, settings.bounds, flags, rules, format, writer, progress);
        });
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

}  // namespace varnolt
