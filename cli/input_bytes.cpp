#include "input_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "conversion_error.h"
#include "grid_lines.h"

namespace varnolt::cli {

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

}  // namespace

InputBytes::~InputBytes() {
    Release();
}

InputBytes::InputBytes(InputBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      text_(std::move(other.text_)) {
    if (mapped_ == 0) {
        data_ = text_.data();
    }
}

InputBytes& InputBytes::operator=(InputBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        text_ = std::move(other.text_);
        if (mapped_ == 0) {
            data_ = text_.data();
        }
    }
    return *this;
}

void InputBytes::Release() noexcept {
    if (mapped_ > 0) {
        ::munmap(data_, mapped_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    std::string().swap(text_);
}

InputBytes ReadInputBytes(const std::string& path) {
    InputBytes input;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ConversionError(Describe("cannot open input file", path, errno));
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    if (!regular) {
        // A pipe, a device or an empty file: the conversion's own reading, which grows as it goes.
        ::close(fd);
        input.text_ = ReadWholeFile(path);
        input.data_ = input.text_.data();
        input.size_ = input.text_.size();
        return input;
    }
    // One byte more than the size, so that the read that finds the end needs no growth.
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    void* memory =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        throw ConversionError("not enough memory to load input file '" + path + "'");
    }
    input.data_ = static_cast<char*>(memory);
    input.mapped_ = capacity;
    for (;;) {
        if (input.size_ == input.mapped_) {
            // The file grew while it was read.
            void* larger = ::mremap(input.data_, input.mapped_, input.mapped_ * 2, MREMAP_MAYMOVE);
            if (larger == MAP_FAILED) {
                ::close(fd);
                throw ConversionError("not enough memory to load input file '" + path + "'");
            }
            input.data_ = static_cast<char*>(larger);
            input.mapped_ *= 2;
        }
        const ssize_t got = ::read(fd, input.data_ + input.size_, input.mapped_ - input.size_);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw ConversionError(Describe("cannot read input file", path, error));
        }
        if (got == 0) {
            break;
        }
        input.size_ += static_cast<std::size_t>(got);
    }
    if (::close(fd) != 0) {
        throw ConversionError(Describe("cannot close input file", path, errno));
    }
    return input;
}

}  // namespace varnolt::cli
