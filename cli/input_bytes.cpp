#include "input_bytes.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "conversion_error.h"
#include "tool_platform.h"

namespace varnolt::cli {

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

// Closes the descriptor on every way out of a read.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            platform::CloseFile(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Close() { return platform::CloseFile(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

}  // namespace

InputReader::~InputReader() {
    if (data_ != nullptr) {
        platform::FreePages(data_, capacity_);
    }
}

void InputReader::Reserve(std::size_t bytes, const std::string& path) {
    if (bytes <= capacity_) {
        return;
    }
    std::size_t capacity = 64 * 1024;
    while (capacity < bytes) {
        capacity *= 2;
    }
    void* memory = platform::AllocatePages(capacity);
    if (memory == nullptr) {
        throw ConversionError("not enough memory to load input file '" + path + "'");
    }
    if (data_ != nullptr) {
        platform::FreePages(data_, capacity_);
    }
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
}

std::string_view InputReader::Read(const std::string& path) {
    Descriptor fd(platform::OpenForReading(path));
    if (fd.Get() < 0) {
        throw ConversionError(Describe("cannot open input file", path, errno));
    }
    // A pipe, a device or a file that tells no size is read through the same opening, growing as it goes:
    // opening a pipe a second time would leave its writer without a reader in between.
    const std::size_t known = platform::RegularFileSize(fd.Get());
    // One byte more than the size, so that the read that finds the end needs no growth.
    Reserve(known > 0 ? known + 1 : 64 * 1024, path);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity_) {
            // The file grew while it was read: keep what was read in a larger block.
            const std::string sofar(data_, size);
            Reserve(capacity_ * 2, path);
            std::memcpy(data_, sofar.data(), size);
        }
        const std::ptrdiff_t got = platform::ReadSome(fd.Get(), data_ + size, capacity_ - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ConversionError(Describe("cannot read input file", path, errno));
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (fd.Close() != 0) {
        throw ConversionError(Describe("cannot close input file", path, errno));
    }
    return {data_, size};
}

}  // namespace varnolt::cli
