/*
 * Turns the bytes of one grid file into a point table, by the grid its header declares or by the
 * fixed TOMS rules. ConvertGridBytes has ChooseGrid settle the grid first, from the lines that
 * LeadingLines splits off, then hands a single writer to one of three walks: the declared grid's,
 * the shared TOMS loop, or the local TOMS loop that also drops values. Because the grid is settled
 * before the writer exists, clean-up is divided: a failed choice closes the sink directly, a
 * failure during the walk goes through the writer's Abandon.
 */
#include "grid_conversion.h"

#include <new>

#include "conversion_error.h"
#include "grid_lines.h"
#include "grid_walk.h"
#include "number_format.h"

namespace varnolt::cli {

namespace {

// Longitudes come first, so 288 longitudes and 180 latitudes read "288 x 180", the order the
// messages use.
std::string Shape(const GridDeclaration& grid) {
    return std::to_string(grid.longitudes.count) + " x " + std::to_string(grid.latitudes.count);
}

// The writer's buffer: large enough that writes are few, small enough that a run touches little fresh
// memory (a run converts one file of about 1.5 MB of table).
constexpr std::size_t kTableBufferSize = 64 * 1024;

// Begins with a semicolon because it is appended to the text of an error.
constexpr const char* kTomsHint = "; --grid toms reads it by the 288 x 180 rules";

// The window's walk over lines 3 to 2162 with --drop-value applied after its own filters.
void ConvertTomsLinesDropping(const GridLines& lines, const ConversionBounds& bounds,
                              const ConversionFlags& flags, const DropValues& drops,
                              const NumberFormat& format, PointTableWriter& writer,
                              ConversionProgress& progress) {
    GridWalk walk;
    writer.WriteHeader();
    RowId nextId;
    for (std::size_t index = kFirstDataLine; index <= kLastDataLine; ++index) {
        const std::string_view line = lines.At(index);
        // Made once per line, before ReadLine takes the line, and shared by its rows; the view
        // points into latText, which lasts until the line is done.
        char latText[kMaxFixed3Length];
        const std::string_view latitudeText(latText,
                                            FormatFixed3(walk.latitude, format.DecimalSeparator, latText));
        walk.ReadLine(line, [&](double longitude, double latitude, std::string_view field, int) {
            const bool addSuffix = NeedsDecimalSuffix(field);
            if (!CellPasses(longitude, latitude, field, addSuffix, bounds, flags) || drops.Drops(field)) {
                return;
            }
            char lonText[kMaxFixed3Length];
            const std::string_view longitudeText(lonText,
                                                 FormatFixed3(longitude, format.DecimalSeparator, lonText));
            writer.WriteRow(nextId.Text(), longitudeText, latitudeText, field, addSuffix);
            // Advances after a written row alone, so filtered cells leave no gap in the numbering.
            nextId.Next();
        });
        progress.LineDone(index);
    }
}

}  // namespace

// The views returned point into `bytes`, which must outlive them.
std::vector<std::string_view> LeadingLines(std::string_view bytes, std::size_t count) {
    // Header lines are short: split a prefix, and the whole only when the prefix did not hold them all
    // with a line after them (which shows the last one complete).
    constexpr std::size_t kPrefix = 4096;
    std::vector<std::string_view> lines;
    const auto collect = [&](std::string_view text) {
        lines.clear();
        ForEachGridLine(text, [&](std::string_view line) {
            // Keeps one line more than asked: with `count` 3, a fourth line in the prefix proves
            // that the third was not cut off at byte 4096.
            if (lines.size() <= count) {
                lines.push_back(line);
            }
        });
    };
    collect(bytes.substr(0, kPrefix));
    if (bytes.size() > kPrefix && lines.size() <= count) {
        collect(bytes);
    }
    if (lines.size() > count) {
        lines.resize(count);
    }
    return lines;
}

GridChoice ChooseGrid(std::string_view bytes, GridMode mode) {
    GridChoice choice;
    if (mode == GridMode::Toms) {
        choice.reason = "the 288 x 180 TOMS grid, as --grid toms asks (lines 2 and 3 are not read)";
        return choice;
    }
    const std::vector<std::string_view> header = LeadingLines(bytes, 3);
    const DeclarationReading reading =
        ReadGridDeclaration(header.size() > 1 ? header[1] : std::string_view(),
                            header.size() > 2 ? header[2] : std::string_view());
    switch (reading.status) {
        case DeclarationStatus::Declared:
            choice.byDeclaration = true;
            choice.declaration = reading.grid;
            choice.reason = "the " + Shape(reading.grid) + " grid that lines 2 and 3 declare";
            return choice;
        // Throws in Auto mode too: a declaration that was begun but cannot be read does not fall
        // back to the TOMS grid.
        case DeclarationStatus::Broken:
            throw ConversionError("the grid declaration cannot be read: " + reading.problem + kTomsHint);
        case DeclarationStatus::Absent:
            break;
    }
    if (mode == GridMode::Header) {
        throw ConversionError(std::string("lines 2 and 3 declare no grid (--grid header)") + kTomsHint);
    }
    choice.reason = "the 288 x 180 TOMS grid, since lines 2 and 3 declare none";
    return choice;
}

void ConvertGridBytes(std::string_view bytes, OutputSink& sink, const TableSettings& settings,
                      ConversionProgress& progress) {
    ConversionFlags flags;
    flags.BoundsEnabled = settings.boundsEnabled;
    flags.Ignore999 = settings.ignore999;
    NumberFormat format;
    format.DecimalSeparator = settings.decimalSeparator;

    GridChoice choice;
    try {
        choice = ChooseGrid(bytes, settings.grid);
    } catch (...) {
        // No writer exists yet to end the output, so the sink is closed here.
        sink.CloseQuietly();
        throw;
    }
    PointTableWriter writer(sink, kTableBufferSize);
    try {
        progress.Started();
        if (choice.byDeclaration) {
            const HeaderGrid grid(choice.declaration);
            ConvertHeaderGrid(bytes, grid, settings.bounds, flags, settings.drops, format, writer, progress);
        } else {
            // These lines get a copy of the bytes, while the declared grid's walk is given the
            // view itself.
            GridLines lines(std::string(bytes), kGridLineCount);
            progress.LinesLoaded(lines.Count());
            if (settings.drops.Empty()) {
                ConvertGridLines(lines, settings.bounds, flags, format, writer, progress);
            } else {
                ConvertTomsLinesDropping(lines, settings.bounds, flags, settings.drops, format, writer,
                                         progress);
            }
        }
        // Stands inside the try so that a failing close is abandoned like a failing walk.
        writer.Close();
    } catch (const std::bad_alloc&) {
        // Caught ahead of the general handler, to report a cause in words rather than a bare
        // bad_alloc.
        writer.Abandon();
        throw ConversionError("not enough memory to convert the input");
    } catch (...) {
        writer.Abandon();
        throw;
    }
}

}  // namespace varnolt::cli
