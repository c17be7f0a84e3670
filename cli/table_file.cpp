#include "table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "conversion_error.h"

namespace varnolt::cli {

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

// Longest piece of the target's name kept in the temporary name, so that the name stays within the
// file system's limit of 255 bytes per component.
constexpr std::size_t kMaxNameInTemporary = 200;

}  // namespace

DescriptorSink::DescriptorSink(int fd, std::string displayName, bool owned,
                               std::atomic<std::int64_t>* rowsSeen)
    : fd_(fd), displayName_(std::move(displayName)), owned_(owned), rowsSeen_(rowsSeen) {}

DescriptorSink::~DescriptorSink() {
    CloseQuietly();
}

void DescriptorSink::Write(const char* data, std::size_t size) {
    if (closed_) {
        throw ConversionError("cannot write output file '" + displayName_ + "': file is closed");
    }
    const std::int64_t ends = std::count(data, data + size, '\n');
    while (size > 0) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ConversionError(Describe("cannot write output file", displayName_, errno));
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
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
    closed_ = true;
    if (owned_ && ::close(fd_) != 0) {
        throw ConversionError(Describe("cannot close output file", displayName_, errno));
    }
}

void DescriptorSink::CloseQuietly() noexcept {
    if (!closed_) {
        closed_ = true;
        if (owned_) {
            ::close(fd_);
        }
    }
}

AtomicTableFile::AtomicTableFile(std::string target, mode_t mode) : target_(std::move(target)) {
    const std::size_t slash = target_.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = directory + "." + name.substr(0, kMaxNameInTemporary) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw ConversionError(Describe("cannot create output file", target_, errno));
    }
    temporary_.assign(buffer.data());
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        ::close(fd_);
        ::unlink(temporary_.c_str());
        throw ConversionError(Describe("cannot create output file", target_, error));
    }
}

AtomicTableFile::~AtomicTableFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
}

int AtomicTableFile::TakeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicTableFile::Commit(bool replace) {
    if (replace) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw ConversionError(Describe("cannot write output file", target_, errno));
        }
        committed_ = true;
        return;
    }
    // Without replace, a file that appeared under the target name since it was checked stays untouched.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        committed_ = true;
        return;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // The file system cannot rename without replacing: a hard link cannot replace either.
        if (::link(temporary_.c_str(), target_.c_str()) == 0) {
            ::unlink(temporary_.c_str());
            committed_ = true;
            return;
        }
        error = errno;
        if (error != EEXIST) {
            // No links either (a FAT volume): check, then rename.
            struct stat info {};
            if (::lstat(target_.c_str(), &info) == 0) {
                error = EEXIST;
            } else if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
                committed_ = true;
                return;
            } else {
                error = errno;
            }
        }
    }
    if (error == EEXIST) {
        throw ConversionError("output file '" + target_ + "' appeared during the conversion; it was kept");
    }
    throw ConversionError(Describe("cannot write output file", target_, error));
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace varnolt::cli
