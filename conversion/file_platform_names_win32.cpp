// The calls of file_platform.h about names: what a name leads to, new files under unique temporary names,
// and moving a finished file into place. One half for Windows and one for POSIX systems (Linux).
#include <cerrno>

#include "file_platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <random>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>
#endif

namespace varnolt::platform {

#ifdef _WIN32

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

int CreateUniqueFile(const std::string& prefix, mode_t, std::string& path) {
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
        const int fd =
            ::_wopen(SystemName(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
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
    if (::MoveFileExW(SystemName(from).c_str(), SystemName(target).c_str(),
                      replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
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

#else

namespace {

// The names of the temporary files that exist now, where a second stop request finds them: fixed slots,
// so that the signal handler neither allocates nor takes a lock. A slot is free, being filled (its file
// being created) or in use (the file exists under the name it holds).
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX]{};
};
constexpr std::size_t kTemporarySlots = 256;
// Initialised when the program is built, as zero bytes that no page of memory holds until a slot is
// used: set at start-up, the megabyte of slots would cost every run a fault on each of its pages.
constinit TemporarySlot temporarySlots[kTemporarySlots];

// A slot for a name of `length` bytes, now being filled; nullptr when every slot is taken or the name
// does not fit (the file is then made all the same, and only a second stop request could leave it).
TemporarySlot* TakeSlot(std::size_t length) {
    if (length >= PATH_MAX) {
        return nullptr;
    }
    for (TemporarySlot& slot : temporarySlots) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kFilling)) {
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace

void RemoveTemporaryFiles() noexcept {
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load() == kInUse) {
            ::unlink(slot.name);
        }
    }
}

PathState InspectPath(const std::string& path) {
    PathState state;
    struct stat name {};
    if (::lstat(path.c_str(), &name) == 0) {
        state.exists = true;
        struct stat target {};
        const bool resolved = ::stat(path.c_str(), &target) == 0;
        state.directory = S_ISDIR(name.st_mode) || (resolved && S_ISDIR(target.st_mode));
        state.special = resolved && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
    }
    return state;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}

int CreateUniqueFile(const std::string& prefix, mode_t mode, std::string& path) {
    std::vector<char> buffer(prefix.begin(), prefix.end());
    buffer.insert(buffer.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
    // The name is made in its slot, which a stop request reads once the file exists.
    path.reserve(buffer.size());  // so that naming the file below cannot fail once it exists
    TemporarySlot* slot = TakeSlot(buffer.size());
    char* name = buffer.data();
    if (slot != nullptr) {
        std::memcpy(slot->name, buffer.data(), buffer.size());
        name = slot->name;
    }
    const int fd = ::mkostemp(name, O_CLOEXEC);
    if (fd >= 0 && slot != nullptr) {
        slot->state.store(kInUse);
    }
    if (fd < 0 || ::fchmod(fd, mode) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name);
        }
        if (slot != nullptr) {
            slot->state.store(kFree);
        }
        errno = error;
        return -1;
    }
    path.assign(name);
    return fd;
}

void ForgetTemporary(const std::string& path) {
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load() == kInUse && path == slot.name) {
            slot.state.store(kFree);
            return;
        }
    }
}

int MoveIntoPlace(const std::string& from, const std::string& target, bool replace) {
    if (replace) {
        return ::rename(from.c_str(), target.c_str());
    }
    // Without replace, a file that appeared under the target name since it was checked stays untouched.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return -1;
    }
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (::link(from.c_str(), target.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    // No links either (a FAT volume): check, then rename.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), target.c_str());
}

int RemoveFile(const std::string& path) {
    return ::unlink(path.c_str());
}

mode_t NarrowedMode(const std::string& existing, mode_t mode) {
    struct stat old {};
    if (::lstat(existing.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return mode;
    }
    return mode & (old.st_mode | S_IRWXU);
}

int TakePermissionsOf(const std::string& existing, const std::string& path) {
    struct stat old {};
    if (::lstat(existing.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return 0;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    mode_t mode = old.st_mode & 07777;
    struct stat now {};
    int result = ::fstat(fd, &now);
    // Owner and group together where allowed (as root), else the group alone (one the user belongs to).
    if (result == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_ISGID);
        }
    }
    if (result == 0) {
        result = ::fchmod(fd, mode);
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

#endif

}  // namespace varnolt::platform
