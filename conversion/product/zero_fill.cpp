/*
 * Words the hint that zeros may be fill values, or returns an empty text when it does not apply.
 */
#include "product/zero_fill.h"

#include "base/number_format.h"

namespace varnolt {

std::string ZeroFillHint(const ProductInfo& product, const ZeroCells& count, bool decoded,
                         std::string_view namingOzone) {
    // Multiplying avoids a rounded division: of 64800 cells, 648 zeros pass and 647 do not.
    if (!decoded || !ProductUnnamed(product) || count.zeros == 0 || count.zeros * 100 < count.cells) {
        return {};
    }
    return Grouped(count.zeros) + (count.zeros == 1 ? " cell holds" : " cells hold") +
           " exactly 0, which may be a fill value (the polar night of an ozone file); if this is an ozone "
           "file, name its product: " +
           std::string(namingOzone);
}

}  // namespace varnolt
