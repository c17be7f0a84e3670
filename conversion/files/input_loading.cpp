#include "files/input_loading.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "base/conversion_error.h"
#include "files/file_platform.h"
#include "grid/grid_lines.h"

namespace varnolt {

namespace {

// Closes the descriptor on every way out of a load.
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

[[noreturn]] void TooLarge(const std::string& path) {
    throw FileFailure(FileRole::Input,
                      "input file '" + path + "' is " + InputTooLargeText() + "; it was not read", EFBIG);
}

void Reserve(InputBuffer& buffer, std::size_t bytes, std::size_t keep, const std::string& path) {
    bool grown = false;
    try {
        grown = buffer.Grow(bytes, keep);
    } catch (const std::bad_alloc&) {
    }
    if (!grown) {
        throw OutOfMemory("not enough memory to load input file '" + path + "'");
    }
}

}  // namespace

std::string InputTooLargeText() {
    return "larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB, the most a grid file is read at";
}

bool StringInputBuffer::Grow(std::size_t bytes, std::size_t keep) {
    (void)keep;  // resize keeps every byte
    if (bytes > text_.size()) {
        text_.resize(bytes);
    }
    return true;
}

std::string StringInputBuffer::Take(std::size_t size) {
    text_.resize(size);
    return std::move(text_);
}

std::string_view LoadInput(const std::string& path, InputBuffer& buffer) {
    Descriptor fd(platform::OpenForReading(path));
    if (fd.Get() < 0) {
        throw FileFailure("open input file", path, errno);
    }
    const std::size_t known = platform::RegularFileSize(fd.Get());
    if (known > kMaxInputBytes) {
        TooLarge(path);
    }
    // One byte more than the size, so that the read that finds the end needs no growth; a stream grows
    // as it goes, to one byte past the limit, which shows it too large.
    constexpr std::size_t kStreamStart = 64 * 1024;
    Reserve(buffer, known > 0 ? known + 1 : kStreamStart, 0, path);
    std::size_t size = 0;
    for (;;) {
        if (size == buffer.Capacity()) {
            if (size > kMaxInputBytes) {
                TooLarge(path);
            }
            // Doubling, but straight to one byte past the limit once that is reached: a step beyond it
            // would hold a stream at the limit twice over.
            const std::size_t twice = size * 2;
            Reserve(buffer, twice >= kMaxInputBytes ? kMaxInputBytes + 1 : twice, size, path);
        }
        const std::size_t room = buffer.Capacity() - size;
        const std::ptrdiff_t got = platform::ReadSome(fd.Get(), buffer.Data() + size, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileFailure("read input file", path, errno);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > kMaxInputBytes) {
        TooLarge(path);
    }
    if (fd.Close() != 0) {
        throw FileFailure("close input file", path, errno);
    }
    return {buffer.Data(), size};
}

std::string LoadHead(const std::string& path) {
    Descriptor fd(platform::OpenForReading(path));
    if (fd.Get() < 0) {
        throw FileFailure(FileRole::Input, "it cannot be opened", errno);
    }
    // Reads that double, so that a long first line costs splitting it a few times at most, up to one
    // byte past the limit. Past a few megabytes (already no grid's lines) the room for the limit is taken
    // at once, which costs no memory until it is read into, so that the bytes are not copied again.
    constexpr std::size_t kLongHead = std::size_t{4} << 20;
    std::string head;
    std::size_t size = 0;
    for (std::size_t block = 4096;; block *= 2) {
        block = std::min(block, kMaxInputBytes + 1 - size);
        if (size + block > kLongHead && head.capacity() < kMaxInputBytes + 1) {
            head.reserve(kMaxInputBytes + 1);
        }
        head.resize(size + block);
        std::size_t got = 0;
        while (got < block) {
            const std::ptrdiff_t done = platform::ReadSome(fd.Get(), head.data() + size + got, block - got);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done < 0) {
                throw FileFailure(FileRole::Input, "it cannot be read", errno);
            }
            if (done == 0) {
                break;
            }
            got += static_cast<std::size_t>(done);
        }
        size += got;
        head.resize(size);
        if (got < block || ForEachGridLine(head, [](std::string_view) {}) > 3) {
            return head;
        }
        if (size > kMaxInputBytes) {
            throw FileFailure(FileRole::Input, "its first lines are " + InputTooLargeText(), EFBIG);
        }
    }
}

std::string ReadWholeFile(const std::string& path) {
    StringInputBuffer buffer;
    const std::size_t size = LoadInput(path, buffer).size();
    return buffer.Take(size);
}

}  // namespace varnolt
