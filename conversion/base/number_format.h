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

// 18921600 as "18,921,600".
std::string Grouped(std::int64_t value);

}  // namespace varnolt
