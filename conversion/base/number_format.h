#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnolt {

// Longest text FormatFixed3 can produce.
inline constexpr std::size_t kMaxFixed3Length = 48;

// Writes `value` with the pattern "0.000" (at least one digit before the separator, exactly three after,
// a leading "-" for negative values, no grouping) into `out`, using `separator` as the decimal separator.
// Returns the number of characters written. Does not depend on the C locale.
std::size_t FormatFixed3(double value, char separator, char* out);

// How a message writes a number of degrees: with three decimals ("12.500", as the tables write
// coordinates), as short as reads back the same ("12.5"), or with at most ten significant digits.
enum class DegreeForm { Fixed3, Shortest, TenDigits };

// `value` as text in `form`, with a "." before the decimals.
std::string DegreesText(double value, DegreeForm form);

// 18921600 as "18,921,600".
std::string Grouped(std::int64_t value);

}  // namespace varnolt
