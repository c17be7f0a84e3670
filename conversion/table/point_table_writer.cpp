/*
 * Rows gather in one heap buffer, and Flush hands its filled part to the sink with the count of
 * line ends in it. Close and Abandon both end the writer through Finish, which acts once, so the
 * destructor does nothing more after a Close.
 */
#include "table/point_table_writer.h"

#include <charconv>
#include <cstring>

namespace varnolt {

PointTableWriter::PointTableWriter(OutputSink& sink) : sink_(sink), buffer_(new char[kBufferSize]) {}

// The members are set in the order of their declaration, so capacity_ is ready to size the array.
// The floor of 4096 bytes lets an emptied buffer take kMaxShortRows, 64 rows of 64 bytes.
PointTableWriter::PointTableWriter(OutputSink& sink, std::size_t bufferSize)
    : sink_(sink),
      capacity_(bufferSize < kMinBufferSize ? kMinBufferSize : bufferSize),
      buffer_(new char[capacity_]) {}

PointTableWriter::~PointTableWriter() {
    Abandon();
}

void PointTableWriter::WriteHeader() {
    if (capacity_ - used_ < kHeader.size()) {
        Flush();
    }
    std::memcpy(buffer_.get() + used_, kHeader.data(), kHeader.size());
    used_ += kHeader.size();
    ++lineEnds_;
}

// The longest int, "-2147483648", takes 11 characters, so 12 always suffice. No terminating null
// is written.
std::size_t PointTableWriter::FormatId(int id, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + 12, id).ptr - out);
}

void PointTableWriter::Flush() {
    const std::size_t n = used_;
    const std::size_t lineEnds = lineEnds_;
    used_ = 0;  // a failed write leaves nothing to be written twice
    lineEnds_ = 0;
    sink_.WriteLines(buffer_.get(), n, lineEnds);
}

void PointTableWriter::Close() {
    Finish(false);
}

void PointTableWriter::Abandon() noexcept {
    Finish(true);
}

void PointTableWriter::Finish(bool quietly) {
    if (closed_) {
        return;
    }
    // Set before the flush, so that the destructor does not write or close again after a Close
    // that threw.
    closed_ = true;
    try {
        if (used_ > 0) {
            Flush();
        }
    } catch (...) {
        sink_.CloseQuietly();
        if (quietly) {
            return;  // the run already fails with its own cause; this write adds no error of its own
        }
        throw;
    }
    if (quietly) {
        sink_.CloseQuietly();
    } else {
        sink_.Close();
    }
}

}  // namespace varnolt
