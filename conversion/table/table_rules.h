#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/name_text.h"
#include "product/code_decoder.h"
#include "table/hot_path.h"
#include "table/point_table_writer.h"

namespace varnolt {

// The fields that --drop-value names: a cell is dropped when its field, blanks removed, equals one of them
// (blanks are removed from the given values too).
class DropValues {
  public:
    DropValues() = default;
    explicit DropValues(const std::vector<std::string>& values);

    bool Empty() const { return values_.empty(); }
    bool Drops(std::string_view field) const;

  private:
    std::vector<std::string> values_;
};

// What a table run adds to the two filters of the window: fields to drop, and a Value column that holds
// the quantity a product's code stands for rather than the code itself.
struct TableRules {
    DropValues drops;
    // With a decoder, Value holds the decoded quantity: empty for a fill and for a field that is no code.
    const CodeDecoder* decoder = nullptr;
    // With a decoder: leave the product's fill cells out instead.
    bool dropFill = false;

    bool Plain() const { return drops.Empty() && decoder == nullptr; }
};

// What the rules make of a cell that passed the window's filters: no row, or a row whose Value is its field
// as it stands (`decoded` null) or the quantity `decoded` gives.
struct RuledCell {
    bool kept = false;
    const DecodedCode* decoded = nullptr;
};

inline RuledCell RuleCell(std::string_view field, const TableRules& rules) {
    if (!rules.drops.Empty() && rules.drops.Drops(field)) {
        return {};
    }
    if (rules.decoder == nullptr) {
        return {true, nullptr};
    }
    const DecodedCode& decoded = rules.decoder->Decode(field);
    if (decoded.fill && rules.dropFill) {
        return {};
    }
    return {true, &decoded};
}

// Writes the row of a cell that passed the window's filters as `rules` make it, or nothing when they drop
// it, into a sink of text (a PointTableWriter); advances `id` past a written row.
template <typename Writer>
VARNOLT_HOT_INLINE void WriteRuledRow(Writer& writer, RowId& id, PaddedText lon, PaddedText lat,
                                      std::string_view field, bool addDecimalSuffix,
                                      const TableRules& rules) {
    const RuledCell cell = RuleCell(field, rules);
    if (!cell.kept) {
        return;
    }
    const std::string_view idText = id.Text();
    if (cell.decoded == nullptr) {
        writer.WriteRow(PaddedText{idText.data(), idText.size()}, lon, lat, field, addDecimalSuffix);
    } else {
        writer.WriteRow(PaddedText{idText.data(), idText.size()}, lon, lat,
                        PaddedText{cell.decoded->text.data(), cell.decoded->textLength});
    }
    id.Next();
}

}  // namespace varnolt
