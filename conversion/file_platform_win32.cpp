/*
 * Opens, reads, writes and measures files by descriptor, with one half for Windows and one for
 * POSIX systems. On Windows the open calls send their path through SystemName, which converts it
 * to wide characters and rewrites a long one so that the API accepts it; elsewhere the bytes of
 * the path are used as they are. WriteFully, shared by both halves, is built on WriteSome, which
 * may do part of the work in one call. Descriptors belong to the caller, who closes them with
 * CloseFile.
 */
#include "file_platform.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnolt::platform {

#ifdef _WIN32

std::wstring WideFromText(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // The first call measures and the second fills a string of exactly that size, so both must be
    // given the same flags and input.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string TextFromWide(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    // For CP_UTF8 the last two arguments, a default character and its flag, must be null or the
    // call fails.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                             0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                          nullptr, nullptr);
    return text;
}

namespace {

// One call of the C runtime moves at most this much (its counts are unsigned int).
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// The longest full path that every call of the API takes without the \\?\ notation: a folder's name
// must leave room for a file name of 8.3 characters within MAX_PATH.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// A text shorter than `start` is compared whole and found unequal, so no length check is needed
// first.
bool StartsWith(const std::wstring& text, const wchar_t* start) {
    return text.compare(0, std::wcslen(start), start) == 0;
}

}  // namespace

std::wstring SystemName(const std::string& text) {
    std::wstring wide = WideFromText(text);
    if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) {
        return wide;
    }
    // The full form resolves "." and "..", the current folder and drive, and "/"; the \\?\ notation
    // takes the name as it is.
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    // Runs again when the buffer was too small. A full path of 300 characters in a buffer of 270
    // returns 301, the size needed with its null; the buffer grows to that, and the next call
    // returns 300, the length without the null.
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // Without a full form the name goes on as typed, and the call that uses it reports the
        // error.
        if (length == 0) {
            return wide;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // MAX_PATH is 260, so the limit is 248: a full path of 247 characters leaves the name as
    // typed, one of 248 goes on to be prefixed.
    if (full.size() < kShortPathLimit || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
        return wide;  // short enough, or a device ("NUL" is "\\.\NUL")
    }
    // Network paths need the UNC form: substr(2) drops the two leading backslashes, so
    // \\server\share\a becomes \\?\UNC\server\share\a.
    if (StartsWith(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

int OpenForReading(const std::string& path) {
    return ::_wopen(SystemName(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CreateForWriting(const std::string& path) {
    // The permission bits count just when the file is created; without _S_IWRITE a new file would
    // be read-only.
    return ::_wopen(SystemName(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int OpenExistingForWriting(const std::string& path) {
    return ::_wopen(SystemName(path).c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
}

int OpenExistingForWritingNow(const std::string& path) {
    return OpenExistingForWriting(path);  // opening a pipe waits for nothing here
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
    // May do less than asked, since the size is capped at 1 GiB here and the runtime may stop
    // sooner; callers go by the count returned, where 0 means the end of the file.
    return ::_read(fd, data, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

int CloseFile(int fd) {
    return ::_close(fd);
}

std::size_t RegularFileSize(int fd) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG && info.st_size > 0) {
        return static_cast<std::size_t>(info.st_size);
    }
    return 0;
}

std::filesystem::path PathFromText(const std::string& text) {
    return std::filesystem::path(WideFromText(text));
}

std::string TextFromPath(const std::filesystem::path& path) {
    return TextFromWide(path.native());
}

std::filesystem::path SystemPath(const std::string& text) {
    return std::filesystem::path(SystemName(text));
}

#else

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int CreateForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int OpenExistingForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
}

int OpenExistingForWritingNow(const std::string& path) {
    // With O_NONBLOCK, opening a pipe that has no reader fails at once with ENXIO, where
    // OpenExistingForWriting would wait for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        // Writes then wait as ever.
        const int flags = ::fcntl(fd, F_GETFL);
        // Left set, the flag would make a write to a full pipe fail with EAGAIN, which WriteFully
        // takes as a failure. The other status flags are kept.
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            // close may change errno, so the reason for the failure is saved across it.
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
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
    // The size of a pipe or device says nothing about how much can be read, so those give 0.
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

#endif

// A size of 0 succeeds without a call to WriteSome. After a failure the bytes already written stay
// in the file, and the caller is not told how many there were.
bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const std::ptrdiff_t done = WriteSome(fd, data, size);
        if (done < 0) {
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Moves past what was written: of 10 bytes with 4 done, the next call gets the remaining
        // 6.
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace varnolt::platform
