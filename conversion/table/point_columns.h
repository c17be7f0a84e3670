#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "product/code_decoder.h"

namespace varnolt {

// The rows of a point table as four columns of numbers, for a caller that wants the table's values rather
// than its text: each column holds what its field of the table reads as. ID counts the rows from 1; Lon and
// Lat are the coordinates rounded to the three decimals the table writes; Value is the number its text
// reads as, NaN where that text is empty (a fill or a field that is no code, decoded) or no number ("***.0").
// Filled by the same walk and cell rows as the text table (ConvertGridBytes), so that its rows are the
// table's rows, in their order.
class PointColumns {
  public:
    std::vector<std::int64_t> id;
    std::vector<double> lon;
    std::vector<double> lat;
    std::vector<double> value;

    std::size_t Rows() const { return id.size(); }
    // Makes room for `rows` rows at once.
    void Reserve(std::size_t rows);
    // No rows, as a new table; the columns keep their memory for the next.
    void Clear();

    // A row of the cell in `column` (counted from the first of its band), at `longitude` as the table
    // shows it and `latitude`, with the value `number`.
    void AddRow(int column, double longitude, double latitude, double number) {
        id.push_back(static_cast<std::int64_t>(id.size()) + 1);
        lon.push_back(ColumnLongitude(column, longitude));
        if (latitude != latitude_ || !latitudeSet_) {
            latitude_ = latitude;
            latitudeShown_ = AsWritten(latitude);
            latitudeSet_ = true;
        }
        lat.push_back(latitudeShown_);
        value.push_back(number);
    }

    // A coordinate as the table's text reads: rounded to three decimals.
    static double AsWritten(double coordinate);
    // The value of a cell's field as the table's text reads: the field, with ".0" after it when
    // `addDecimalSuffix`, read as a number (leading blanks and a "+" skipped); NaN when that is no number.
    static double FieldValue(std::string_view field, bool addDecimalSuffix);
    // The value of a decoded field as the table's text reads: the quantity, NaN for a fill and for a field
    // that is no code.
    static double DecodedValue(const DecodedCode& decoded);

  private:
    // Columns past this many have their longitude rounded for each row.
    static constexpr std::size_t kMaxKept = 1 << 16;

    double ColumnLongitude(int column, double longitude) {
        const auto index = static_cast<std::size_t>(column);
        if (column < 0 || index >= kMaxKept) {
            return AsWritten(longitude);
        }
        if (index >= longitudes_.size()) {
            longitudes_.resize(index + 1);
            known_.resize(index + 1);
        }
        if (known_[index] == 0) {
            longitudes_[index] = AsWritten(longitude);
            known_[index] = 1;
        }
        return longitudes_[index];
    }

    // The rounded longitude of each column (a column keeps its longitude for the whole table).
    std::vector<double> longitudes_;
    std::vector<char> known_;
    double latitude_ = 0.0;
    double latitudeShown_ = 0.0;
    bool latitudeSet_ = false;
};

}  // namespace varnolt
