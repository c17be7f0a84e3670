// The calls of file_platform.h on POSIX systems (Linux): the system calls themselves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_platform.h"

namespace varnolt::platform {

int OpenForReading(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started later with exec.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int CreateForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int OpenExistingForWriting(const std::string& path) {
    // Without O_CREAT a missing name fails with ENOENT; O_NOCTTY keeps a terminal opened here from
    // becoming the controlling one.
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

int OpenExistingForWritingNow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        // Writes then wait as ever.
        const int flags = ::fcntl(fd, F_GETFL);
        // Left set, O_NONBLOCK would make a write to a full pipe fail with EAGAIN, which
        // WriteFully reports as an error instead of waiting.
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            // close may overwrite errno, so the cause of the failure is kept across it.
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

int EmptyIfRegular(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return -1;
    }
    // ftruncate leaves the file offset where it was: after 10 bytes written, the next write still
    // starts at byte 10.
    return S_ISREG(info.st_mode) ? ::ftruncate(fd, 0) : 0;
}

bool IsNullDevice(int fd) {
    struct stat open {};
    struct stat null {};
    // st_rdev is the device a node stands for, so another node for the same device matches too.
    return ::fstat(fd, &open) == 0 && S_ISCHR(open.st_mode) && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(null.st_mode) && open.st_rdev == null.st_rdev;
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
    return ::read(fd, data, size);
}

std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

int CloseFile(int fd) {
    return ::close(fd);
}

std::size_t RegularFileSize(int fd) {
    struct stat info {};
    // Files under /proc can report size 0 yet have contents, so 0 never means there is nothing to
    // read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        return static_cast<std::size_t>(info.st_size);
    }
    return 0;
}

std::filesystem::path PathFromText(const std::string& text) {
    return std::filesystem::path(text);
}

std::string TextFromPath(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path SystemPath(const std::string& text) {
    return std::filesystem::path(text);
}

}  // namespace varnolt::platform
