#pragma once

#include <cstddef>

namespace varnolt {

// The three notifications a pass gives its caller, on the pass's own thread. An exception thrown by one
// of them ends the run and passes through unchanged.
class ConversionProgress {
  public:
    virtual ~ConversionProgress() = default;
    // Once, right after the output file has been created and before the input is touched.
    virtual void Started() {}
    // Once, after the input has been loaded and closed; count is the number of lines in the whole file.
    virtual void LinesLoaded(std::size_t count) { (void)count; }
    // After each data line, index 3 to 2162.
    virtual void LineDone(std::size_t index) { (void)index; }
};

}  // namespace varnolt
