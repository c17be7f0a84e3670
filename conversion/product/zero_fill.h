#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "product/product.h"

namespace varnolt {

// The cells of a grid whose field is exactly 0, blanks aside, and all its cells.
struct ZeroCells {
    std::int64_t zeros = 0;
    std::int64_t cells = 0;
};

// Whether the hint can apply to a file of `product`: one that nobody named, or whose first line names two.
inline bool ProductUnnamed(const ProductInfo& product) {
    return product.source == ProductSource::Default || product.source == ProductSource::Conflicting;
}

// Whether a field holds exactly 0, blanks aside.
constexpr bool IsZeroField(std::string_view field) {
    bool zero = false;
    for (const char c : field) {
        if (c == '0' && !zero) {
            zero = true;
        } else if (c != ' ') {
            return false;
        }
    }
    return zero;
}

// When a file is read as quantities (`decoded`), its product is unknown and many of its cells (at least one
// in a hundred) hold exactly 0, as the polar night of an ozone file does: the hint that 0 may be a fill
// value, ending with how the front end names the product (`namingOzone`: "--product ozone"). Empty
// otherwise; the product is never guessed from the values. The walk of a file counts its zeros when the
// hint may apply (TableReport, GridContents), and every front end words the hint by this rule.
std::string ZeroFillHint(const ProductInfo& product, const ZeroCells& count, bool decoded,
                         std::string_view namingOzone);

}  // namespace varnolt
