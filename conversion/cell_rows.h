#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion_pass.h"
#include "grid_walk.h"
#include "number_format.h"
#include "point_table_writer.h"
#include "table_rules.h"

// The cell loop is the hot path of a conversion: its body is asked to be inlined into the walk that calls it,
// where the field's length of 3 is known. VARNOLT_HOT_LAMBDA asks the same of a lambda (after its
// parameters).
#if defined(__GNUC__)
#define VARNOLT_HOT_INLINE [[gnu::always_inline]] inline
#define VARNOLT_HOT_LAMBDA __attribute__((always_inline))
#else
#define VARNOLT_HOT_INLINE inline
#define VARNOLT_HOT_LAMBDA
#endif

namespace varnolt {

// The rows a table gets from the cells of a grid, given line by line as a walk over the file reads them:
// a cell that passes the filters (the box and the 999 rule, as they stand) makes its row, plain or as the
// rules make it. A line's coordinates are written with the decimal separator as it stands when the line
// starts. A column's longitude text is formed once and kept, for a column always lies at one longitude.
class CellRows {
  public:
    // `columns`: how many columns to keep longitude texts for from the start (more are added as cells
    // come).
    CellRows(const ConversionBounds& bounds, const ConversionFlags& flags, const TableRules& rules,
             const NumberFormat& format, PointTableWriter& writer, int columns)
        : bounds_(bounds),
          flags_(flags),
          rules_(rules),
          format_(format),
          writer_(writer),
          plain_(rules.Plain()),
          longitudes_(static_cast<std::size_t>(columns)),
          kept_(longitudes_.size()) {}

    // Starts a line whose cells lie at `latitude`.
    void StartLine(double latitude) {
        const char separator = format_.DecimalSeparator;
        if (separator != separator_) {
            for (Slot& slot : longitudes_) {
                slot.length = 0;
            }
            separator_ = separator;
            latitudeLength_ = 0;
        }
        if (latitudeLength_ == 0 || latitude != latitude_) {
            latitudeLength_ = FormatFixed3(latitude, separator, latitudeText_);
            latitude_ = latitude;
        }
    }

    // One cell of the line: `column` numbers it from the westernmost of its band, at `longitude`.
    VARNOLT_HOT_INLINE void Cell(int column, double longitude, double latitude, std::string_view field) {
        const bool addSuffix = NeedsDecimalSuffix(field);
        if (!CellPasses(longitude, latitude, field, addSuffix, bounds_, flags_)) {
            return;
        }
        const PaddedText longitudeText = LongitudeText(column, longitude);
        const PaddedText latitudeText{latitudeText_, latitudeLength_};
        if (plain_) {
            const std::string_view id = nextId_.Text();
            writer_.WriteRow(PaddedText{id.data(), id.size()}, longitudeText, latitudeText, field, addSuffix);
            nextId_.Next();
        } else {
            WriteRuledRow(writer_, nextId_, longitudeText, latitudeText, field, addSuffix, rules_);
        }
    }

  private:
    // Columns beyond this many (a band of odd lines can run on) have their text formed for each row.
    static constexpr std::size_t kMaxKept = 1 << 16;

    struct Slot {
        char text[kMaxFixed3Length];
        std::size_t length = 0;
    };

    PaddedText LongitudeText(int column, double longitude) {
        const auto index = static_cast<std::size_t>(column);
        if (index >= kept_) {
            if (column < 0 || index >= kMaxKept) {
                return {scratch_, FormatFixed3(ShownLongitude(longitude, format_), separator_, scratch_)};
            }
            longitudes_.resize(index + 1);
            kept_ = longitudes_.size();
        }
        Slot& slot = longitudes_[index];
        if (slot.length == 0) {
            slot.length = FormatFixed3(ShownLongitude(longitude, format_), separator_, slot.text);
        }
        return {slot.text, slot.length};
    }

    const ConversionBounds& bounds_;
    const ConversionFlags& flags_;
    const TableRules& rules_;
    const NumberFormat& format_;
    PointTableWriter& writer_;
    const bool plain_;
    RowId nextId_;
    std::vector<Slot> longitudes_;
    std::size_t kept_;  // longitudes_.size()
    char separator_ = '\0';
    double latitude_ = 0.0;
    char latitudeText_[kMaxFixed3Length];
    std::size_t latitudeLength_ = 0;
    char scratch_[kMaxFixed3Length];
};

}  // namespace varnolt
