// libFuzzer target: the reader of grids declared on lines 2 and 3, on arbitrary bytes.
//
// The input is a whole grid file, read strictly by its declaration (the header mode). Its three consumers
// must agree with one another:
//   - ReadGridContents fails exactly when FindLayoutDepartures finds a departure, and then with the message
//     of one of them (each names its line);
//   - when it succeeds, the table ConvertGridRows writes by the same grid has one row per cell, in the
//     order of the contents (bands from the south, each from the west), at the cell's centre, holding the
//     value the contents decode for that cell.
// A file without a declaration, or with one that cannot be read, is refused by ChooseGrid alone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "fuzz_check.h"
#include "grid/grid_reading.h"
#include "table/grid_contents.h"
#include "table/grid_tables.h"
#include "table/point_table_writer.h"

namespace {

using varnolt::fuzz::Check;
using varnolt::fuzz::Fail;

// The cells of the table, row by row, against the contents.
void CheckTable(const std::string& table, const varnolt::GridContents& contents) {
    const std::string_view header = varnolt::PointTableWriter::kHeader;
    Check(table.compare(0, header.size(), header) == 0, "table header");
    const varnolt::GridGeometry& geometry = contents.geometry;
    std::size_t at = header.size();
    long long index = 0;
    while (at < table.size()) {
        const std::size_t end = table.find("\r\n", at);
        Check(end != std::string::npos, "row without CR LF");
        const std::string row = table.substr(at, end - at);
        at = end + 2;
        Check(index < geometry.CellCount(), "more rows than cells", row);
        const int column = static_cast<int>(index % geometry.columns);
        const int band = static_cast<int>(index / geometry.columns);
        ++index;

        char* next = nullptr;
        Check(std::strtoll(row.c_str(), &next, 10) == index, "row ID", row);
        const double lon = std::strtod(next, &next);
        const double lat = std::strtod(next, &next);
        Check(*next == '\t', "fields of a row", row);
        // A declared grid lies on the globe: latitudes from pole to pole, longitudes within a turn of 0.
        Check(std::fabs(lat) <= 90.0, "latitude off the globe", row);
        Check(lon >= -180.0 && lon <= 360.0, "longitude west of -180 or more than a turn from 0", row);
        // Coordinates are written to three decimals; a longitude west of -180 a turn further east.
        Check(std::fabs(lon - varnolt::WithinATurn(geometry.Longitude(column))) <= 5e-4 + 1e-9,
              "longitude of the cell", row);
        Check(std::fabs(lat - geometry.Latitude(band)) <= 5e-4 + 1e-9, "latitude of the cell", row);
        Check(std::string_view(next + 1) == contents.Cell(column, band).Text(), "value of the cell", row);
        Check(varnolt::fuzz::IsDecodedValue(next + 1), "a value no well-formed field gives", row);
    }
    Check(index == geometry.CellCount(), "fewer rows than cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    varnolt::GridChoice choice;
    try {
        choice = varnolt::ChooseGrid(bytes, varnolt::GridMode::Header);
    } catch (const varnolt::ConversionError&) {
        return 0;  // no declaration, or one that cannot be read
    }
    Check(choice.byDeclaration && choice.declared, "the header mode reads by the declaration");

    std::size_t total = 0;
    const std::vector<varnolt::LayoutDeparture> departures =
        varnolt::FindLayoutDepartures(bytes, choice.declaration, 1000, total);
    for (const varnolt::LayoutDeparture& departure : departures) {
        Check(departure.problem.find("line " + std::to_string(departure.line)) != std::string::npos,
              "a departure names its line", departure.problem);
    }

    varnolt::TableSettings options;
    options.grid = varnolt::GridMode::Header;
    varnolt::GridContents contents;
    try {
        contents = varnolt::ReadGridContents(bytes, "grid.epr", options);
    } catch (const varnolt::ConversionError& error) {
        Check(total > 0, "refused without a departure", error.what());
        // The refusal names a NUL byte that cut the text short before its cause; the departures do not.
        varnolt::FailureCause cause = error.Cause();
        cause.nulLine = 0;
        cause.nulColumn = 0;
        const std::string problem = varnolt::ConversionError(cause).what();
        bool listed = departures.size() < total;  // not all of them kept
        for (const varnolt::LayoutDeparture& departure : departures) {
            listed |= departure.problem == problem;
        }
        Check(listed, "the refusal is one of the departures", error.what());
        return 0;
    }
    Check(total == 0, "read although lines depart", departures.empty() ? "" : departures[0].problem);
    Check(contents.cells.size() == static_cast<std::size_t>(contents.geometry.CellCount()), "cell count");

    static varnolt::MemorySink sink;
    sink.bytes.clear();
    varnolt::PointTableWriter writer(sink, varnolt::PointTableWriter::kMinBufferSize);
    options.decode = true;
    varnolt::ConversionProgress quiet;
    try {
        varnolt::ConvertGridRows(bytes, options, writer, quiet, "grid.epr");
        writer.Close();
    } catch (const varnolt::ConversionError& error) {
        Fail("the table of a grid that reads fails", error.what());
    }
    CheckTable(sink.bytes, contents);
    return 0;
}
