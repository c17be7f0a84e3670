#include "tool_wording.h"

#include <new>

namespace varnolt::cli {

std::string ToolCause(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "not enough memory";
    }
    return WordedFailure(error, kToolTerms);
}

}  // namespace varnolt::cli
