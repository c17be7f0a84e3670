#include "conversion_pass.h"

#include <memory>
#include <new>

#include "grid_reading.h"
#include "grid_walk.h"
#include "input_loading.h"
#include "number_format.h"

namespace varnolt {

namespace {

// Longitude texts by cell position within a band, so that the 288 texts of a regular band are formed
// once per separator rather than once per cell.
class LongitudeTexts {
  public:
    PaddedText Get(double longitude, int cellInBand, char separator) {
        if (cellInBand < 0 || cellInBand >= kSlots) {
            return {scratch_, FormatFixed3(longitude, separator, scratch_)};
        }
        Slot& slot = slots_[cellInBand];
        if (slot.length == 0 || slot.longitude != longitude || slot.separator != separator) {
            slot.length = static_cast<unsigned char>(FormatFixed3(longitude, separator, slot.text));
            slot.longitude = longitude;
            slot.separator = separator;
        }
        return {slot.text, slot.length};
    }

  private:
    static constexpr int kSlots = 320;
    struct Slot {
        double longitude = 0;
        char separator = 0;
        unsigned char length = 0;
        char text[kMaxFixed3Length];
    };
    Slot slots_[kSlots];
    char scratch_[kMaxFixed3Length];
};

// The output of a run and its writer are its first allocations: running out of memory there is a failure
// like any other, with the output closed.
FileSink CreateOutput(const std::string& path) {
    try {
        return FileSink(path);
    } catch (const std::bad_alloc&) {
        throw ConversionError("not enough memory to create output file '" + path + "'");
    }
}

PointTableWriter MakeWriter(OutputSink& sink) {
    try {
        return PointTableWriter(sink);
    } catch (const std::bad_alloc&) {
        sink.CloseQuietly();
        throw ConversionError("not enough memory to convert the input");
    }
}

template <typename Load>
void RunWithSink(OutputSink& sink, ConversionProgress& progress, Load&& load, const ConversionBounds& bounds,
                 const ConversionFlags& flags, const NumberFormat& format) {
    PointTableWriter writer = MakeWriter(sink);
    WriteTable(writer, [&] {
        progress.Started();
        std::string bytes = load();
        const GridChoice choice = ChooseGrid(bytes, GridMode::Auto);
        if (choice.byDeclaration) {
            ConvertGridBytes(bytes, choice, bounds, flags, TableRules{}, format, writer, progress);
        } else {
            GridLines lines(std::move(bytes), kGridLineCount);
            progress.LinesLoaded(lines.Count());
            ConvertGridLines(lines, bounds, flags, format, writer, progress);
        }
    });
}

}  // namespace

void ConvertGridLines(const GridLines& lines, const ConversionBounds& bounds, const ConversionFlags& flags,
                      const NumberFormat& format, PointTableWriter& writer, ConversionProgress& progress) {
    ConvertGridLines(lines, bounds, flags, TableRules{}, format, writer, progress);
}

void ConvertGridLines(const GridLines& lines, const ConversionBounds& bounds, const ConversionFlags& flags,
                      const TableRules& rules, const NumberFormat& format, PointTableWriter& writer,
                      ConversionProgress& progress) {
    const bool plain = rules.Plain();
    auto longitudeTexts = std::make_unique<LongitudeTexts>();
    GridWalk walk;
    writer.WriteHeader();
    RowId nextId;
    for (std::size_t index = kFirstDataLine; index <= kLastDataLine; ++index) {
        if (index >= lines.Count()) {
            throw ConversionError("input has " + std::to_string(lines.Count()) + " lines; a grid needs " +
                                  std::to_string(kGridLineCount));
        }
        const std::string_view line = lines.At(index);
        char latText[kMaxFixed3Length];
        const PaddedText latitudeText{latText, FormatFixed3(walk.latitude, format.DecimalSeparator, latText)};
        walk.ReadLine(line, [&](double longitude, double latitude, std::string_view field, int cellInBand) {
            const bool addSuffix = NeedsDecimalSuffix(field);
            if (!CellPasses(longitude, latitude, field, addSuffix, bounds, flags)) {
                return;
            }
            const PaddedText longitudeText =
                longitudeTexts->Get(ShownLongitude(longitude, format), cellInBand, format.DecimalSeparator);
            if (plain) {
                const std::string_view id = nextId.Text();
                writer.WriteRow(PaddedText{id.data(), id.size()}, longitudeText, latitudeText, field,
                                addSuffix);
                nextId.Next();
            } else {
                WriteRuledRow(writer, nextId, longitudeText, latitudeText, field, addSuffix, rules);
            }
        });
        progress.LineDone(index);
    }
}

void RunConversionPass(const std::string& InputFileName, const std::string& OutputFileName,
                       const ConversionBounds& bounds, const ConversionFlags& flags,
                       const NumberFormat& format, ConversionProgress& progress) {
    FileSink sink = CreateOutput(OutputFileName);
    RunWithSink(
        sink, progress, [&] { return ReadWholeFile(InputFileName); }, bounds, flags, format);
}

void RunConversionPass(std::string inputBytes, OutputSink& sink, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const NumberFormat& format,
                       ConversionProgress& progress) {
    RunWithSink(
        sink, progress, [&] { return std::move(inputBytes); }, bounds, flags, format);
}

}  // namespace varnolt
