#include "point_table_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "conversion_error.h"
#include "file_platform.h"

namespace varnolt {

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

}  // namespace

FileSink::FileSink(std::string path) : path_(std::move(path)) {
    fd_ = platform::CreateForWriting(path_);
    if (fd_ < 0) {
        throw ConversionError(Describe("cannot create output file", path_, errno));
    }
}

FileSink::~FileSink() {
    CloseQuietly();
}

void FileSink::Write(const char* data, std::size_t size) {
    if (fd_ < 0) {
        throw ConversionError("cannot write output file '" + path_ + "': file is closed");
    }
    while (size > 0) {
        const std::ptrdiff_t done = platform::WriteSome(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ConversionError(Describe("cannot write output file", path_, errno));
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void FileSink::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (platform::CloseFile(fd) != 0) {
        throw ConversionError(Describe("cannot close output file", path_, errno));
    }
}

void FileSink::CloseQuietly() noexcept {
    if (fd_ >= 0) {
        platform::CloseFile(fd_);
        fd_ = -1;
    }
}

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
}

std::size_t PointTableWriter::FormatId(int id, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + 12, id).ptr - out);
}

void PointTableWriter::Flush() {
    const std::size_t n = used_;
    used_ = 0;  // a failed write leaves nothing to be written twice
    sink_.Write(buffer_.get(), n);
}

void PointTableWriter::Close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    try {
        if (used_ > 0) {
            Flush();
        }
    } catch (...) {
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
