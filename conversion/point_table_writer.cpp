/*
 * Buffers table text in memory and passes it in blocks to a sink, which writes it to a file
 * descriptor and can add finished rows to a shared atomic counter. The writer keeps a count of
 * line ends beside the buffer, and a flush hands over bytes and count together, so the sink need
 * not scan them. Close reports failures; Abandon, which the writer's destructor runs, also flushes
 * and closes but drops them.
 */
#include "point_table_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "byte_counting.h"
#include "conversion_error.h"
#include "file_platform.h"

namespace varnolt {

namespace {

int CreateFile(const std::string& path) {
    const int fd = platform::CreateForWriting(path);
    if (fd < 0) {
        throw FileFailure("create output file", path, errno);
    }
    return fd;
}

}  // namespace

DescriptorSink::DescriptorSink(int fd, std::string displayName, bool owned, bool countLines,
                               std::atomic<std::int64_t>* rowsSeen)
    : fd_(fd),
      displayName_(std::move(displayName)),
      owned_(owned),
      countLines_(countLines),
      rowsSeen_(rowsSeen) {}

DescriptorSink::~DescriptorSink() {
    CloseQuietly();
}

void DescriptorSink::Write(const char* data, std::size_t size) {
    WriteLines(data, size, countLines_ ? CountBytes(data, size, '\n', '\n').first : 0);
}

void DescriptorSink::WriteLines(const char* data, std::size_t size, std::size_t lineEnds) {
    if (closed_) {
        throw ConversionError("cannot write output file '" + displayName_ + "': file is closed");
    }
    const std::int64_t ends = countLines_ ? static_cast<std::int64_t>(lineEnds) : 0;
    if (!platform::WriteFully(fd_, data, size)) {
        throw FileFailure("write output file", displayName_, errno);
    }
    // Rows() is read on both sides of the update, so the shared counter grows by the change in
    // rows, not by the raw number of line ends.
    const std::int64_t rowsBefore = Rows();
    lineEnds_ += ends;
    if (rowsSeen_ != nullptr) {
        rowsSeen_->fetch_add(Rows() - rowsBefore, std::memory_order_relaxed);
    }
}

void DescriptorSink::Close() {
    if (closed_) {
        return;
    }
    // Set before the close, so that after a failure the destructor does not close the same
    // descriptor a second time.
    closed_ = true;
    if (owned_ && platform::CloseFile(fd_) != 0) {
        throw FileFailure("close output file", displayName_, errno);
    }
}

void DescriptorSink::CloseQuietly() noexcept {
    if (!closed_) {
        closed_ = true;
        if (owned_) {
            platform::CloseFile(fd_);
        }
    }
}

FileSink::FileSink(const std::string& path) : DescriptorSink(CreateFile(path), path, true, false) {}

PointTableWriter::PointTableWriter(OutputSink& sink) : sink_(sink), buffer_(new char[kBufferSize]) {}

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

// Writes no terminator and returns the length. `out` needs room for 12 characters; the longest
// 32-bit id, -2147483648, takes 11.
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
    if (closed_) {
        return;
    }
    // Set first, so that if the flush or the sink's close throws, the destructor's Abandon does
    // not try again.
    closed_ = true;
    try {
        if (used_ > 0) {
            Flush();
        }
    } catch (...) {
        // The descriptor is released without a second error, and the caller gets the write failure
        // itself.
        sink_.CloseQuietly();
        throw;
    }
    sink_.Close();
}

void PointTableWriter::Abandon() noexcept {
    if (closed_) {
        return;
    }
    closed_ = true;
    try {
        if (used_ > 0) {
            Flush();
        }
    } catch (...) {
        // The run already fails with its own cause; this write adds no error of its own.
    }
    sink_.CloseQuietly();
}

}  // namespace varnolt
