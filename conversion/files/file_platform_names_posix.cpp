// The calls of file_platform.h about names on POSIX systems (Linux): what a name leads to, new files under
// unique temporary names, and moving a finished file into place.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "files/file_naming.h"
#include "files/file_platform.h"

namespace varnolt::platform {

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

LinkTarget FollowLinks(const std::string& path) {
    LinkTarget target{path};
    // As many links as the system follows in one name.
    constexpr int kMaxLinks = 40;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat name {};
        if (::lstat(target.path.c_str(), &name) != 0 || !S_ISLNK(name.st_mode)) {
            return target;
        }
        const std::string folder = target.path.substr(0, PathNameStart(target.path));
        // A link among the open files of a process names no file by its text ("pipe:[42]", a deleted
        // file): only opening the link itself reaches what it stands for.
        struct statfs system {};
        if (::statfs(folder.empty() ? "." : folder.c_str(), &system) == 0 &&
            system.f_type == PROC_SUPER_MAGIC) {
            target.openFile = true;
            return target;
        }
        std::vector<char> text(static_cast<std::size_t>(name.st_size > 0 ? name.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(target.path.c_str(), text.data(), text.size());
        if (length < 0) {
            return target;  // gone since: what is there now is written
        }
        if (static_cast<std::size_t>(length) == text.size()) {
            continue;  // longer since: read it again
        }
        const std::string next(text.data(), static_cast<std::size_t>(length));
        target.path = !next.empty() && next.front() == '/' ? next : folder + next;
    }
    target.error = ELOOP;
    return target;
}

PathState InspectPath(const std::string& path) {
    PathState state;
    struct stat name {};
    if (::lstat(path.c_str(), &name) == 0) {
        struct stat target {};
        const bool resolved = ::stat(path.c_str(), &target) == 0;
        bool openFile = false;
        bool endless = false;
        if (S_ISLNK(name.st_mode)) {
            const LinkTarget link = FollowLinks(path);
            openFile = link.openFile;
            endless = link.error != 0;
        }
        state.exists = resolved || openFile || endless || !S_ISLNK(name.st_mode);
        state.directory = S_ISDIR(name.st_mode) || (resolved && S_ISDIR(target.st_mode));
        state.special = openFile || (resolved && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode));
    }
    return state;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}

bool DescriptorIsFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.file = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
#if defined(__APPLE__)
    const struct timespec& modified = info.st_mtimespec;
    const struct timespec& changed = info.st_ctimespec;
#else
    const struct timespec& modified = info.st_mtim;
    const struct timespec& changed = info.st_ctim;
#endif
    identity.modified = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    identity.changed = static_cast<std::int64_t>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
    return true;
}

int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, std::string& path) {
    std::vector<char> buffer(prefix.begin(), prefix.end());
    buffer.insert(buffer.end(), {'X', 'X', 'X', 'X', 'X', 'X'});
    buffer.insert(buffer.end(), suffix.begin(), suffix.end());
    buffer.push_back('\0');
    // The name is made in its slot, which a stop request reads once the file exists.
    path.reserve(buffer.size());  // so that naming the file below cannot fail once it exists
    TemporarySlot* slot = TakeSlot(buffer.size());
    char* name = buffer.data();
    if (slot != nullptr) {
        std::memcpy(slot->name, buffer.data(), buffer.size());
        name = slot->name;
    }
    const int fd = ::mkostemps(name, static_cast<int>(suffix.size()), O_CLOEXEC);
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

}  // namespace varnolt::platform
