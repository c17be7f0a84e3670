/*
 * Passes bytes to a file descriptor and keeps the row count that goes with them. Write counts line
 * ends and hands over to WriteLines, which does the writing; Close reports a failure, while
 * CloseQuietly, also used by the destructor, swallows it.
 */
#include "files/output_sink.h"

#include <cerrno>
#include <utility>

#include "base/byte_counting.h"
#include "base/conversion_error.h"
#include "files/file_platform.h"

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
    // Once closed, the descriptor's number may belong to another file, so nothing may be written
    // to it.
    if (closed_) {
        throw FileFailure(FileRole::Output, "cannot write output file '" + displayName_ + "': file is closed",
                          EBADF);
    }
    const std::int64_t ends = countLines_ ? static_cast<std::int64_t>(lineEnds) : 0;
    if (!platform::WriteFully(fd_, data, size)) {
        throw FileFailure("write output file", displayName_, errno);
    }
    // The difference leaves the header out: a first write with 1 line end adds 0 rows, and a next
    // one with 3 takes lineEnds_ from 1 to 4 and adds 3.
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
    // Set before closing, so that a failed close is not tried again by the destructor.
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

}  // namespace varnolt
