#pragma once

#include <stdexcept>

namespace varnolt {

// Every failure that the conversion finds itself (a file that cannot be opened, read or written, an input
// with too few lines, memory exhausted) is one of these; the message names the file and the cause.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace varnolt
