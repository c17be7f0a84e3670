#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

#include "table/point_table_writer.h"

namespace varnolt {

// Where the rows of a table go (ConvertGridRows, table/grid_tables.h). A type is a sink by what it can do,
// so that a new output is one new type in a file of its own, which passes itself to ConvertGridRows:
//
// - a sink of text takes the rows as the table's text (PointTableWriter: the header, then rows of padded
//   texts, up to kMaxShortRows at a time on the fast path);
// - a sink of numbers takes each row as what its fields read as: AddRow(column, longitude, latitude,
//   value) with the column counted from the westernmost of its band, the longitude as the table shows it,
//   the cell's latitude and the value (NaN where the text is no number), as PointColumns keeps them.
template <typename Out>
concept TextRowSink = requires(Out& out, PaddedText text, std::string_view field, std::size_t rows,
                               bool addDecimalSuffix) {
    { Out::kMaxShortRows } -> std::convertible_to<std::size_t>;
    out.WriteHeader();
    out.MakeRoomFor(rows);
    out.AppendShortRow(text, text, text, field, addDecimalSuffix);
    out.WriteRow(text, text, text, field, addDecimalSuffix);
    out.WriteRow(text, text, text, text);
};

template <typename Out>
concept NumberRowSink = requires(Out& out, int column, double number) {
    out.AddRow(column, number, number, number);
};

template <typename Out>
concept RowSink = TextRowSink<Out> || NumberRowSink<Out>;

}  // namespace varnolt
