#include "table/table_conversion.h"

#include <new>

#include "base/conversion_error.h"
#include "grid/grid_lines.h"
#include "table/point_table_writer.h"

namespace varnolt {

namespace {

// The writer's buffer: large enough that writes are few, small enough that a run touches little fresh
// memory (a run converts one file of about 1.5 MB of table).
constexpr std::size_t kTableBufferSize = 64 * 1024;

PointTableWriter MakeWriter(OutputSink& sink) {
    try {
        return PointTableWriter(sink, kTableBufferSize);
    } catch (const std::bad_alloc&) {
        sink.CloseQuietly();
        throw OutOfMemory("not enough memory to convert the input");
    }
}

}  // namespace

TableReport ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                             ConversionProgress& progress, std::string_view fileName) {
    PointTableWriter writer = MakeWriter(sink);
    try {
        TableReport report;
        WriteTable(writer, [&] { report = ConvertGridRows(bytes, settings, writer, progress, fileName); });
        return report;
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

TableReport ConvertGridColumns(std::string_view bytes, const TableSettings& settings,
                               std::string_view fileName, PointColumns& columns) {
    try {
        columns.Clear();
        ConversionProgress quiet;
        return ConvertGridRows(bytes, settings, columns, quiet, fileName);
    } catch (const ConversionError& error) {
        throw WithNulByte(bytes, error);
    }
}

}  // namespace varnolt
