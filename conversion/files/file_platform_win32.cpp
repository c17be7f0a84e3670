// The calls of file_platform.h on Windows: UTF-8 paths as wide characters, descriptors of the C runtime
// in binary mode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "files/file_platform.h"

namespace varnolt::platform {

std::wstring WideFromText(const std::string& text) {
    if (text.empty()) {
        return {};
    }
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

// The longest full path that every call of the API takes without the \\?\ notation: a folder's name
// must leave room for a file name of 8.3 characters within MAX_PATH.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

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
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return wide;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.size() < kShortPathLimit || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
        return wide;  // short enough, or a device ("NUL" is "\\.\NUL")
    }
    if (StartsWith(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

int OpenForReading(const std::string& path) {
    return ::_wopen(SystemName(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CreateForWriting(const std::string& path) {
    return ::_wopen(SystemName(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int OpenExistingForWriting(const std::string& path) {
    return ::_wopen(SystemName(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenExistingForWritingNow(const std::string& path) {
    return OpenExistingForWriting(path);  // opening a pipe waits for nothing here
}

int EmptyIfRegular(int fd) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0) {
        return -1;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        return 0;
    }
    const errno_t error = ::_chsize_s(fd, 0);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

bool IsNullDevice(int) {
    return false;
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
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

}  // namespace varnolt::platform
