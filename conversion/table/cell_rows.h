#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/number_format.h"
#include "grid/grid_reading.h"
#include "product/zero_fill.h"
#include "table/cell_filter.h"
#include "table/hot_path.h"
#include "table/point_columns.h"
#include "table/row_sink.h"
#include "table/table_rules.h"
#include "table/table_settings.h"

namespace varnolt {

// The rows a table gets from the cells of a grid, given line by line as a walk over the file reads them:
// a cell that passes the filters (the box and the 999 rule) makes its row, plain or as the rules make it.
// The filters and the decimal separator are read from the settings as they stand when a line starts.
// Column c of a band lies at longitude west + c * step; its text is formed once per separator and kept.
// The rows go to a sink of text, or to a sink of numbers as the numbers the table's text reads as
// (row_sink.h).
template <RowSink Out>
class CellRows {
    static constexpr bool kText = TextRowSink<Out>;

  public:
    // The rows of a grid of `geometry`, whose columns' longitude texts are kept from the start (more are
    // added as cells come). With `countZeros`, the cells whose field is exactly 0 are counted (Zeros).
    CellRows(const TableSettings& settings, const TableRules& rules, Out& writer,
             const GridGeometry& geometry, bool countZeros)
        : settings_(settings),
          rules_(rules),
          writer_(writer),
          plain_(rules.Plain()),
          countZeros_(countZeros),
          west_(geometry.west),
          step_(geometry.longitudeStep),
          longitudes_(static_cast<std::size_t>(geometry.columns)),
          kept_(longitudes_.size()) {}

    // The rows made so far.
    std::int64_t Rows() const {
        if constexpr (kText) {
            return nextId_.Value() - 1;
        }
        return numberRows_;
    }
    // The cells whose field is exactly 0, of those given (when counted).
    std::int64_t Zeros() const { return zeros_; }

    // Starts a line of at most `cells` cells, which lie at `latitude`.
    void StartLine(double latitude, int cells) {
        const char separator = settings_.decimalSeparator;
        if (separator != separator_) {
            separator_ = separator;
            FormLongitudes(0);
            latitudeLength_ = 0;
        }
        if (latitudeLength_ == 0 || latitude != latitude_) {
            latitudeLength_ = FormatFixed3(latitude, separator, latitudeText_);
            latitude_ = latitude;
        }
        // Neither filter on, the plain row and short texts: every cell of the line makes its row as it
        // stands, in room made for the whole line (a line adds at most one digit to the ID).
        fast_ = kText && plain_ && !settings_.boundsEnabled && !settings_.ignore999 &&
                latitudeLength_ <= 16 && longestKept_ <= 16 && nextId_.Text().size() < 16 && cells >= 0 &&
                static_cast<std::size_t>(cells) <= MaxShortRows();
        if constexpr (kText) {
            if (fast_) {
                writer_.MakeRoomFor(static_cast<std::size_t>(cells));
            }
        }
    }

    // One cell of the line: `column` numbers it from the westernmost of its band, at `longitude`.
    VARNOLT_HOT_INLINE void Cell(int column, double longitude, std::string_view field) {
        // The walks give only well-formed fields (data_line.h), and none holds a '.': each takes ".0".
        constexpr bool addSuffix = true;
        if constexpr (!kText) {
            CountZero(field);
            if (CellPasses(longitude, latitude_, field, addSuffix, settings_.bounds, settings_.boundsEnabled,
                           settings_.ignore999)) {
                const RuledCell cell = RuleCell(field, rules_);
                if (cell.kept) {
                    writer_.AddRow(column,
                                   ShownLongitude(west_ + column * step_, settings_.longitudesFrom0To360),
                                   latitude_,
                                   cell.decoded == nullptr ? PointColumns::FieldValue(field, addSuffix)
                                                           : PointColumns::DecodedValue(*cell.decoded));
                    ++numberRows_;
                }
            }
        } else {
            CellAsText(column, longitude, field, addSuffix);
        }
    }

  private:
    static constexpr std::size_t MaxShortRows() {
        if constexpr (kText) {
            return Out::kMaxShortRows;
        }
        return 0;
    }

    // Counts a field of exactly 0 (decoding, the fast path is never taken).
    VARNOLT_HOT_INLINE void CountZero(std::string_view field) {
        if (countZeros_ && IsZeroField(field)) {
            ++zeros_;
        }
    }

    // The cell's row as text: straight into the writer's room on the fast path, else through the filters
    // and the rules.
    VARNOLT_HOT_INLINE void CellAsText(int column, double longitude, std::string_view field, bool addSuffix) {
        const PaddedText latitudeText{latitudeText_, latitudeLength_};
        if (const auto index = static_cast<std::size_t>(column); fast_ && index < kept_) {
            const std::string_view id = nextId_.Text();
            const Slot& slot = longitudes_[index];
            writer_.AppendShortRow(PaddedText{id.data(), id.size()}, PaddedText{slot.text, slot.length},
                                   latitudeText, field, addSuffix);
            nextId_.Next();
            return;
        }
        CountZero(field);
        if (CellPasses(longitude, latitude_, field, addSuffix, settings_.bounds, settings_.boundsEnabled,
                       settings_.ignore999)) {
            WriteRuledRow(writer_, nextId_, LongitudeText(column), latitudeText, field, addSuffix, rules_);
        }
    }

    // Columns beyond this many (a band of odd lines can run on) have their text formed for each row.
    static constexpr std::size_t kMaxKept = 1 << 16;

    struct Slot {
        char text[kMaxFixed3Length];
        std::size_t length = 0;
    };

    PaddedText LongitudeText(int column) {
        const auto index = static_cast<std::size_t>(column);
        if (index < kept_) {
            const Slot& slot = longitudes_[index];
            return {slot.text, slot.length};
        }
        return FarLongitudeText(column);
    }

    // The text of a column past those kept so far: kept from now on, up to kMaxKept columns.
    PaddedText FarLongitudeText(int column) {
        const auto index = static_cast<std::size_t>(column);
        if (column < 0 || index >= kMaxKept) {
            return {scratch_, FormLongitude(column, scratch_)};
        }
        const std::size_t formed = kept_;
        longitudes_.resize(index + 1);
        kept_ = longitudes_.size();
        FormLongitudes(formed);
        const Slot& slot = longitudes_[index];
        return {slot.text, slot.length};
    }

    // Forms the texts of the kept columns from `first` on, with the current separator.
    void FormLongitudes(std::size_t first) {
        if (first == 0) {
            longestKept_ = 0;
        }
        for (std::size_t c = first; c < kept_; ++c) {
            Slot& slot = longitudes_[c];
            slot.length = FormLongitude(static_cast<double>(c), slot.text);
            longestKept_ = slot.length > longestKept_ ? slot.length : longestKept_;
        }
    }

    // The longitude text of `column` into `out`, with the current separator.
    std::size_t FormLongitude(double column, char* out) const {
        return FormatFixed3(ShownLongitude(west_ + column * step_, settings_.longitudesFrom0To360),
                            separator_, out);
    }

    const TableSettings& settings_;
    const TableRules& rules_;
    Out& writer_;
    const bool plain_;
    const bool countZeros_;
    std::int64_t zeros_ = 0;
    std::int64_t numberRows_ = 0;  // the rows given to a sink of numbers
    bool fast_ = false;
    const double west_;
    const double step_;
    RowId nextId_;
    std::vector<Slot> longitudes_;
    std::size_t kept_;             // longitudes_.size()
    std::size_t longestKept_ = 0;  // the longest of their texts
    char separator_ = '\0';
    double latitude_ = 0.0;
    char latitudeText_[kMaxFixed3Length];
    std::size_t latitudeLength_ = 0;
    char scratch_[kMaxFixed3Length];
};

}  // namespace varnolt
