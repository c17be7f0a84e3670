// The tool's system calls on Windows: the wide-character API, so that any name opens.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "files/file_naming.h"
#include "tool_platform.h"

namespace varnolt::platform {

namespace {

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
        const std::wstring folder = argument.text.substr(0, PathNameStart(argument.text));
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
    return argument.find_first_of("*?", PathNameStart(argument)) != std::string::npos;
}

std::string ComparableText(const std::string& normalised) {
    std::wstring wide = WideFromText(normalised);
    if (!wide.empty()) {
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return TextFromWide(wide);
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
                errno = EIO;  // the console refused the text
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
    return TextFromWide(path.substr(0, PathNameStart(path)));
}

void ReplaceProcess(const std::string&, const std::vector<std::string>&) {
    errno = ENOSYS;
}

}  // namespace varnolt::platform
