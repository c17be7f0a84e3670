// The calls of file_platform.h about names on Windows: what a name leads to, new files under unique
// temporary names, and moving a finished file into place.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "files/file_platform.h"

namespace varnolt::platform {

namespace {

// errno for the last error of the Windows API, so that its failures read like those of the C runtime.
int ErrnoOfLastError() {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

// The open file behind a name, for questions about it; INVALID_HANDLE_VALUE when there is none.
HANDLE OpenForQuestions(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// Reparse points (symbolic links, junctions) are left to the system's own calls as they were.
LinkTarget FollowLinks(const std::string& path) {
    return LinkTarget{path};
}

PathState InspectPath(const std::string& path) {
    const std::wstring wide = SystemName(path);
    PathState state;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        state.exists = true;
        state.directory = true;
        return state;
    }
    // Devices (NUL, CON) may have attributes or none: their kind tells them.
    const HANDLE file = OpenForQuestions(wide);
    if (file != INVALID_HANDLE_VALUE) {
        state.exists = true;
        state.special = ::GetFileType(file) != FILE_TYPE_DISK;
        ::CloseHandle(file);
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        state.exists = true;
    }
    return state;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::string* names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const HANDLE file = OpenForQuestions(SystemName(*names[i]));
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        const BOOL known = ::GetFileInformationByHandle(file, &info[i]);
        ::CloseHandle(file);
        if (!known) {
            return false;
        }
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool DescriptorIsFile(int fd, const std::string& path) {
    const auto open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (open == INVALID_HANDLE_VALUE || ::GetFileType(open) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    BOOL known = ::GetFileInformationByHandle(open, &info[0]);
    if (!known) {
        // A handle opened to write only (">" in a console) may not read attributes: the same file opened
        // again for that.
        const HANDLE again = ::ReOpenFile(open, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (again != INVALID_HANDLE_VALUE) {
            known = ::GetFileInformationByHandle(again, &info[0]);
            ::CloseHandle(again);
        }
    }
    if (!known || (info[0].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const HANDLE named = OpenForQuestions(SystemName(path));
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    known = ::GetFileInformationByHandle(named, &info[1]);
    ::CloseHandle(named);
    return known && info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    const HANDLE file = OpenForQuestions(SystemName(path));
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOfLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const BOOL known = ::GetFileInformationByHandle(file, &info) &&
                       ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    const int error = known ? 0 : ErrnoOfLastError();
    ::CloseHandle(file);
    if (!known) {
        errno = error;
        return false;
    }
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    identity.device = info.dwVolumeSerialNumber;
    identity.file = wide(info.nFileIndexHigh, info.nFileIndexLow);
    identity.size = wide(info.nFileSizeHigh, info.nFileSizeLow);
    identity.modified = static_cast<std::int64_t>(
        wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    identity.changed = basic.ChangeTime.QuadPart;
    return true;
}

int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t, std::string& path) {
    // Letters of one case and digits: names that differ in case alone are one name here.
    constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    std::mt19937 random(std::random_device{}() ^ (::GetCurrentProcessId() << 8) ^ counter.fetch_add(1) ^
                        static_cast<unsigned>(::GetTickCount64()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += kCharacters[random() % (sizeof kCharacters - 1)];
        }
        name += suffix;
        const std::wstring wide = SystemName(name);
        const int fd = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            // Out of sight in the user's folder while it is written (a file system without the attribute
            // keeps the file all the same).
            const DWORD attributes = ::GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES) {
                ::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
            }
            path = std::move(name);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int MoveIntoPlace(const std::string& from, const std::string& target, bool replace) {
    const std::wstring source = SystemName(from);
    // The finished table is seen under its name: the hidden attribute of CreateUniqueFile goes.
    const DWORD attributes = ::GetFileAttributesW(source.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
        const DWORD shown = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
        if (!::SetFileAttributesW(source.c_str(), shown != 0 ? shown : FILE_ATTRIBUTE_NORMAL)) {
            errno = ErrnoOfLastError();
            return -1;
        }
    }
    if (::MoveFileExW(source.c_str(), SystemName(target).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        return 0;
    }
    errno = ErrnoOfLastError();
    return -1;
}

int RemoveFile(const std::string& path) {
    return ::_wunlink(SystemName(path).c_str());
}

// A second stop request ends the process by the console's default handling, which leaves no moment to
// remove files: temporary files are not tracked here.
void ForgetTemporary(const std::string&) {}
void RemoveTemporaryFiles() noexcept {}

mode_t NarrowedMode(const std::string&, mode_t mode) {
    return mode;
}

int TakePermissionsOf(const std::string&, const std::string&) {
    return 0;
}

mode_t NewFileMode() {
    return 0666;  // a Windows file has no permission bits to set beyond read-only
}

}  // namespace varnolt::platform
