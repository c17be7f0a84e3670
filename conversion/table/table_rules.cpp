/*
 * Matches a cell's field against a list of texts with blanks ignored on both sides: the list is
 * stripped once when it is built, the field at each call.
 */
#include "table/table_rules.h"

namespace varnolt {

DropValues::DropValues(const std::vector<std::string>& values) {
    values_.reserve(values.size());
    for (const std::string& value : values) {
        values_.push_back(WithoutBlanks(value));
    }
}

bool DropValues::Drops(std::string_view field) const {
    // Fields hold at most three characters; the check stays off the heap.
    char kept[3];
    std::size_t n = 0;
    for (const char c : field) {
        if (c != ' ') {
            if (n == sizeof kept) {
                return false;
            }
            kept[n++] = c;
        }
    }
    // A field "9 9" is compared as "99"; one of blanks alone becomes empty and equals only an
    // empty value.
    const std::string_view compact(kept, n);
    for (const std::string& value : values_) {
        if (value == compact) {
            return true;
        }
    }
    return false;
}

}  // namespace varnolt
