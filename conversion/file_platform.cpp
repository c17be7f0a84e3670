/*
 * Gives the rest of the program one set of file calls over two systems, the half in use being
 * chosen when the program is built. On Windows a path passes through WideFromText to the wide
 * calls of the C runtime; elsewhere its bytes go to the POSIX calls unchanged. An open call yields
 * the descriptor that ReadSome, WriteSome and RegularFileSize work on, and the caller gives it
 * back through CloseFile. Nothing is remembered between calls, and a failure is passed on as the
 * system call reports it.
 */
#include "file_platform.h"

#include <cerrno>
#include <climits>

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
    // The conversion call takes a length of 0 as an error, so empty text is answered before it.
    if (text.empty()) {
        return {};
    }
    // With no buffer the call just measures. The byte count is passed, so no terminating null is
    // counted: "é", two bytes, gives a length of 1.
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

}  // namespace

int OpenForReading(const std::string& path) {
    // Without _O_BINARY the runtime would turn CR LF into LF and end the input at a Ctrl-Z byte.
    return ::_wopen(WideFromText(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CreateForWriting(const std::string& path) {
    return ::_wopen(WideFromText(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int OpenExistingForWriting(const std::string& path) {
    // Without _O_CREAT a missing file is an error, not a new file.
    return ::_wopen(WideFromText(path).c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
    // A request for 3 GiB is cut to 1 GiB, so the count done also fits the int that _read returns.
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
    // A failed query also gives 0, so callers cannot tell it from an empty file.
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

#else

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int CreateForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int OpenExistingForWriting(const std::string& path) {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the
    // process.
    return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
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

#endif

}  // namespace varnolt::platform
