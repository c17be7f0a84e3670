// The tool's system calls on Windows: the wide-character API, so that any name opens.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "tool_platform.h"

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

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (stop_state::requested.load()) {
        return FALSE;  // the second request: the default handling ends the process
    }
    const bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    stop_state::status.store(keyboard ? 128 + 2 : 128 + 1);
    stop_state::requested.store(true);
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
        const HANDLE search = ::FindFirstFileExW(SystemName(TextFromWide(argument.text)).c_str(),
                                                 FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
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

bool UnmatchedPattern(const std::string& argument) {
    const std::size_t cut = argument.find_last_of("\\/:");
    return argument.find_first_of("*?", cut == std::string::npos ? 0 : cut + 1) != std::string::npos;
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

// A Windows file has no permission bits to keep beyond read-only, which a replaced file cannot have.
mode_t NarrowedMode(const std::string&, mode_t mode) {
    return mode;
}

int TakePermissionsOf(const std::string&, const std::string&) {
    return 0;
}

mode_t NewFileMode() {
    return 0666;  // a Windows file has no permission bits to set beyond read-only
}

void* AllocatePages(std::size_t bytes) {
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* memory, std::size_t) {
    ::VirtualFree(memory, 0, MEM_RELEASE);
}

void* GrowPages(void*, std::size_t, std::size_t) {
    return nullptr;  // the caller copies into new memory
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

bool WriteAll(int fd, const std::string& text) {
    // A console shows UTF-8 text whole only when given its wide characters.
    if (const HANDLE console = ConsoleOf(fd)) {
        const std::wstring wide = WideFromText(text);
        const wchar_t* p = wide.data();
        std::size_t left = wide.size();
        while (left > 0) {
            DWORD done = 0;
            const DWORD chunk = left < 16384 ? static_cast<DWORD>(left) : 16384;
            if (!::WriteConsoleW(console, p, chunk, &done, nullptr) || done == 0) {
                errno = ErrnoOfLastError();
                return false;
            }
            p += done;
            left -= done;
        }
        return true;
    }
    return WriteFully(fd, text.data(), text.size());
}

std::tm UtcTime(std::time_t time) {
    std::tm utc{};
    ::gmtime_s(&utc, &time);
    return utc;
}

std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::string() : TextFromWide(path.substr(0, cut + 1));
}

void ReplaceProcess(const std::string&, const std::vector<std::string>&) {
    errno = ENOSYS;
}

}  // namespace varnolt::platform
