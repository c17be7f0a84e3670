#pragma once

// File access that differs between systems, kept behind one set of calls: paths are UTF-8 text (on
// Windows converted to wide characters, so that any name opens; "\" and "/" both separate folders there),
// and files are C runtime descriptors read and written as bytes (binary mode on Windows). Failures return
// -1 with errno set, as the POSIX calls do, so that messages read alike everywhere.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace varnolt::platform {

#ifdef _WIN32
// Characters that end a folder in a path, and those after which a file's own name begins.
inline constexpr const char* kFolderSeparators = "\\/";
inline constexpr const char* kNameBoundaries = "\\/:";
inline constexpr char kPreferredSeparator = '\\';
#else
inline constexpr const char* kFolderSeparators = "/";
inline constexpr const char* kNameBoundaries = "/";
inline constexpr char kPreferredSeparator = '/';
#endif

// The descriptors of standard output and standard error.
inline constexpr int kStandardOutputFd = 1;
inline constexpr int kStandardErrorFd = 2;

// Opens an existing file for reading.
int OpenForReading(const std::string& path);
// Creates the file, or empties an existing one, for writing (permissions 0666 less the umask).
int CreateForWriting(const std::string& path);
// Opens an existing file (a device or a pipe) for writing where it is, emptying nothing: a regular file
// reached so (through /dev/stdout) is emptied by EmptyIfRegular once its new contents are known.
int OpenExistingForWriting(const std::string& path);
// The same without waiting for a program to read a pipe: a pipe that none reads fails at once (ENXIO).
int OpenExistingForWritingNow(const std::string& path);
// Empties the file open on `fd` when it is a regular file (nothing for a device or a pipe): 0, or -1 with
// errno set.
int EmptyIfRegular(int fd);
// The descriptor is open on the null device (/dev/null), which keeps nothing written to it. Always false
// on Windows, whose NUL cannot be told from other character devices by its handle.
bool IsNullDevice(int fd);

// One read or write of at most `size` bytes: the count done, or -1 with errno set. Interrupted calls are
// the caller's to repeat (errno EINTR).
std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size);
std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size);
// Writes all `size` bytes, repeating partial and interrupted writes: true when every byte went out, false
// with errno set when a write failed.
bool WriteFully(int fd, const char* data, std::size_t size);
int CloseFile(int fd);

// The size of an open regular file that is not empty; 0 for anything else (a pipe, a device, an empty
// file), which is then read until its end.
std::size_t RegularFileSize(int fd);

// Where a write to a name ends up, following symbolic links as cp does.
struct LinkTarget {
    // The name to write or replace: the last name of a chain of links (a link's relative target taken
    // from the link's folder), or `path` itself when it is no link. On Windows always `path`.
    std::string path;
    // The chain passes through the system's view of open files (/proc/self/fd/1 behind /dev/stdout):
    // what it leads to is already open somewhere and is written into, never replaced.
    bool openFile = false;
    // 0, or ELOOP when the chain does not end.
    int error = 0;
};
LinkTarget FollowLinks(const std::string& path);

// What a name leads to now.
struct PathState {
    bool exists = false;     // the name leads to something (a link that leads nowhere does not; one that
                             // goes round in a circle does)
    bool directory = false;  // the name or what it leads to is a folder
    bool special = false;    // it leads to something other than a regular file (a device, a pipe) or to
                             // a file open as one of the process's streams: written into where it is
};
PathState InspectPath(const std::string& path);

// Both names exist and lead to one file (hard and symbolic links included).
bool SameExistingFile(const std::string& a, const std::string& b);
// The descriptor is open on a regular file, and `path` leads to that same file (the device and inode, on
// Windows the volume and file index): standard output redirected onto an input, as cat refuses it.
bool DescriptorIsFile(int fd, const std::string& path);

// What tells a file apart from another put under its name later, or from itself rewritten: the device and
// file number (inode; on Windows the volume's serial number and the file index), the size, the time of
// the last change to its contents, and the time of the last change to the file at all, which no one can
// set back (a rewrite whose modification time was put back moves it, as does a file deleted and made
// anew on a reused file number).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds on POSIX, 100-nanosecond units on Windows
    std::int64_t changed = 0;   // the change time (st_ctim; on Windows ChangeTime), in the same units

    bool operator==(const FileIdentity&) const = default;
};
// The identity of what the name leads to now (symbolic links followed): true, or false with errno set.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

// How the name of a temporary file made beside a file begins and ends, around the file's own name and the
// six characters that make it unique: ".NAME.XXXXXX" on POSIX, a hidden name there; "~NAME.XXXXXX.tmp" on
// Windows, the name Windows programs give their temporary files (which CreateUniqueFile hides there).
#ifdef _WIN32
inline constexpr const char* kTemporaryPrefix = "~";
inline constexpr const char* kTemporarySuffix = ".tmp";
#else
inline constexpr const char* kTemporaryPrefix = ".";
inline constexpr const char* kTemporarySuffix = "";
#endif

// Creates a new, empty file named `prefix`, six characters that make the name unique and `suffix`, with
// permissions `mode`, and sets `path` to its name. On Windows the file is hidden until MoveIntoPlace
// gives it its name. The descriptor, or -1 with errno set. On POSIX the name
// is kept where RemoveTemporaryFiles finds it until ForgetTemporary(path): call that once the file is
// removed or renamed.
int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, std::string& path);
void ForgetTemporary(const std::string& path);
// Removes every file of CreateUniqueFile not yet forgotten; safe in a signal handler (POSIX; on Windows,
// where the files are not tracked, nothing).
void RemoveTemporaryFiles() noexcept;

// Gives the closed file `from` the name `target` (on Windows no longer hidden). With `replace` an existing
// target is replaced in one step (a reader sees the old file or the new one, never a mixture); without it an
// existing target is kept and errno is EEXIST. 0, or -1 with errno set.
int MoveIntoPlace(const std::string& from, const std::string& target, bool replace);
int RemoveFile(const std::string& path);

// The permissions for a new file written to replace `existing`, made from `mode`: without the bits for
// group and others that a regular file `existing` lacks, so that a table others may not read is not
// readable under its temporary name either. `mode` itself when `existing` is no regular file; on Windows.
mode_t NarrowedMode(const std::string& existing, mode_t mode);

// Gives the closed file `path` the permission bits of the regular file `existing`, and its owner and
// group as far as the process may set them, so that a file replaced by it keeps them, as `sed -i` keeps
// them (set-user and set-group bits only with the owner or group they belong to). Nothing when `existing`
// is not a regular file: a symbolic link is replaced, not followed. 0, or -1 with errno set when the bits
// cannot be set. On Windows, whose files carry no such bits, nothing.
int TakePermissionsOf(const std::string& existing, const std::string& path);

// The permissions a new file gets: 0666 without the process's umask. Reads the umask, so call it before
// other threads create files.
mode_t NewFileMode();

// The path that the UTF-8 text names, and back.
std::filesystem::path PathFromText(const std::string& text);
std::string TextFromPath(const std::filesystem::path& path);

// The path of a file as the calls of the system take it (std::filesystem, file streams): on Windows the
// name of SystemName.
std::filesystem::path SystemPath(const std::string& text);

#ifdef _WIN32
// UTF-8 text as the wide characters of the Windows API, and back; bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromText(const std::string& text);
std::string TextFromWide(const std::wstring& wide);

// The name to give the Windows API for a path: its wide characters, and for a path whose full form is
// longer than a folder's name may be without it (248 characters), that full form in the \\?\ notation,
// which the API takes up to 32,767 characters long whether or not the system allows long paths.
std::wstring SystemName(const std::string& text);
#endif

}  // namespace varnolt::platform
