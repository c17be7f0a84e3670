#include "tool_platform.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "progress_display.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <random>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#endif

namespace varnolt::platform {

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<int> stopStatus{0};

}  // namespace

const std::atomic<bool>& StopRequest() {
    return stopRequested;
}

int StopStatus() {
    const int status = stopStatus.load();
    return status > 0 ? status : 130;
}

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

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (stopRequested.load()) {
        return FALSE;  // the second request: the default handling ends the process
    }
    const bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    stopStatus.store(keyboard ? 128 + 2 : 128 + 1);
    stopRequested.store(true);
    if (!keyboard) {
        // The console is closing (or the session ending): Windows ends the process when this returns, so
        // wait here while the batch removes its temporary files and returns.
        ::Sleep(INFINITE);
    }
    return TRUE;
}

HANDLE ConsoleOf(int fd) {
    if (fd != 1 && fd != 2) {
        return nullptr;
    }
    const HANDLE handle = ::GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode) ? handle
                                                                                                  : nullptr;
}

// One argument of the command line, and whether a wildcard ("*", "?") in it stood outside quotes.
struct RawArgument {
    std::wstring text;
    bool wildcard = false;
};

// The arguments after the program's name, split as the C runtime splits them: blanks separate them,
// quotes group, backslashes escape a quote only (2n backslashes and a quote give n and a grouping quote,
// 2n + 1 give n and a quote), and "" inside quotes is a quote.
std::vector<RawArgument> SplitArguments(const wchar_t* p) {
    // The program's name ends at the next blank, or at the closing quote, with no escapes.
    if (*p == L'"') {
        for (++p; *p != L'\0' && *p != L'"'; ++p) {
        }
        if (*p == L'"') {
            ++p;
        }
    } else {
        for (; *p != L'\0' && *p != L' ' && *p != L'\t'; ++p) {
        }
    }
    std::vector<RawArgument> arguments;
    for (;;) {
        while (*p == L' ' || *p == L'\t') {
            ++p;
        }
        if (*p == L'\0') {
            return arguments;
        }
        RawArgument argument;
        bool quoted = false;
        for (;;) {
            std::size_t backslashes = 0;
            for (; *p == L'\\'; ++p) {
                ++backslashes;
            }
            if (*p == L'"') {
                argument.text.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument.text += L'"';
                } else if (quoted && p[1] == L'"') {
                    argument.text += L'"';
                    ++p;
                } else {
                    quoted = !quoted;
                }
                ++p;
                continue;
            }
            argument.text.append(backslashes, L'\\');
            if (*p == L'\0' || (!quoted && (*p == L' ' || *p == L'\t'))) {
                break;
            }
            argument.wildcard = argument.wildcard || (!quoted && (*p == L'*' || *p == L'?'));
            argument.text += *p++;
        }
        arguments.push_back(std::move(argument));
    }
}

// The files whose names match an unquoted wildcard in the last part of the argument, sorted by name, as a
// POSIX shell gives them; the argument itself when nothing matches or it has no wildcard.
void AddExpanded(const RawArgument& argument, std::vector<std::string>& arguments) {
    std::vector<std::wstring> names;
    if (argument.wildcard) {
        const std::size_t cut = argument.text.find_last_of(L"\\/:");
        const std::wstring folder =
            cut == std::wstring::npos ? std::wstring() : argument.text.substr(0, cut + 1);
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileExW(argument.text.c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    names.push_back(folder + found.cFileName);
                }
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        std::sort(names.begin(), names.end());
    }
    if (names.empty()) {
        arguments.push_back(TextFromWide(argument.text));
    }
    for (const std::wstring& name : names) {
        arguments.push_back(TextFromWide(name));
    }
}

}  // namespace

std::vector<std::string> CommandLine(int argc, const char* const* argv) {
    // Tables and messages keep their bytes (a message ends in LF, as on Linux); a console is written
    // through its own call (WriteAll).
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    // The Windows shell leaves wildcards to the program: "C:\\data\\*.ept" is expanded here.
    std::vector<std::string> arguments;
    arguments.push_back(argc > 0 ? argv[0] : "varnolt-convert");
    for (const RawArgument& argument : SplitArguments(::GetCommandLineW())) {
        AddExpanded(argument, arguments);
    }
    return arguments;
}

PathState InspectPath(const std::string& path) {
    const std::wstring wide = WideFromText(path);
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
        const HANDLE file = OpenForQuestions(WideFromText(*names[i]));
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

std::string ComparableText(const std::string& normalised) {
    std::wstring wide = WideFromText(normalised);
    if (!wide.empty()) {
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return TextFromWide(wide);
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
            ::_wopen(WideFromText(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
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
    if (::MoveFileExW(WideFromText(from).c_str(), WideFromText(target).c_str(),
                      replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        return 0;
    }
    errno = ErrnoOfLastError();
    return -1;
}

int RemoveFile(const std::string& path) {
    return ::_wunlink(WideFromText(path).c_str());
}

// A second stop request ends the process by the console's default handling, which leaves no moment to
// remove files: temporary files are not tracked here.
void ForgetTemporary(const std::string&) {}

mode_t NewFileMode() {
    return 0666;  // a Windows file has no permission bits to set beyond read-only
}

void* AllocatePages(std::size_t bytes) {
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* memory, std::size_t) {
    ::VirtualFree(memory, 0, MEM_RELEASE);
}

void CatchStopRequests() {
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

std::string ClearLineText(int width) {
    std::string text(1, '\r');
    text.append(static_cast<std::size_t>(width > 1 ? width - 1 : 0), ' ');
    text += '\r';
    return text;
}

int ProcessorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1) {
            ++count;
        }
        return count;
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

#else

namespace {

// The names of the temporary files that exist now, where a second stop request finds them: fixed slots,
// so that the signal handler neither allocates nor takes a lock. A slot is free, being filled (its file
// being created) or in use (the file exists under the name it holds).
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX];
};
constexpr std::size_t kTemporarySlots = 256;
TemporarySlot temporarySlots[kTemporarySlots];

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

// The first request asks the run to stop: it removes its temporary files and ends as it does on a
// failure. A further one ends the process at once, after removing every temporary file that exists.
extern "C" void OnStopSignal(int signal) {
    if (!stopRequested.load()) {
        stopStatus.store(128 + signal);
        if (!stopRequested.exchange(true)) {
            return;
        }
    }
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load() == kInUse) {
            ::unlink(slot.name);
        }
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace

std::vector<std::string> CommandLine(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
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

std::string ComparableText(const std::string& normalised) {
    return normalised;
}

int CreateUniqueFile(const std::string& prefix, mode_t mode, std::string& path) {
    std::vector<char> buffer(prefix.begin(), prefix.end());
    buffer.insert(buffer.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
    // The name is made in its slot, which a stop request reads once the file exists.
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

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void* AllocatePages(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void FreePages(void* memory, std::size_t bytes) {
    ::munmap(memory, bytes);
}

void CatchStopRequests() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

std::string ClearLineText(int) {
    return "\r\033[K";
}

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

#endif

}  // namespace varnolt::platform

namespace varnolt::cli {

#ifdef _WIN32

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int TerminalWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0) {
            return width;
        }
    }
    return 80;
}

void WriteAll(int fd, const std::string& text) {
    // A console shows UTF-8 text whole only when given its wide characters.
    if (const HANDLE console = platform::ConsoleOf(fd)) {
        const std::wstring wide = platform::WideFromText(text);
        const wchar_t* p = wide.data();
        std::size_t left = wide.size();
        while (left > 0) {
            DWORD done = 0;
            const DWORD chunk = left < 16384 ? static_cast<DWORD>(left) : 16384;
            if (!::WriteConsoleW(console, p, chunk, &done, nullptr) || done == 0) {
                return;
            }
            p += done;
            left -= done;
        }
        return;
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const std::ptrdiff_t done = platform::WriteSome(fd, p, left);
        if (done < 0) {
            return;
        }
        p += done;
        left -= static_cast<std::size_t>(done);
    }
}

#else

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        p += done;
        left -= static_cast<std::size_t>(done);
    }
}

#endif

}  // namespace varnolt::cli
