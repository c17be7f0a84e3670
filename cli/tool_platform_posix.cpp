// The tool's system calls on POSIX systems (Linux).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "files/file_naming.h"
#include "tool_platform.h"

namespace varnolt::platform {

namespace {

// The first request asks the run to stop: it removes its temporary files and ends as it does on a
// failure. A further one ends the process at once, after removing every temporary file that exists.
extern "C" void OnStopSignal(int signal) {
    if (!stop_state::requested.load()) {
        // The status is stored before the flag, so code that sees the flag set finds a status too:
        // SIGTERM, 15, gives 143. The exchange lets one handler alone return here; if another
        // signal's handler set the flag since the load, this one falls through and ends the
        // process.
        stop_state::status.store(128 + signal);
        if (!stop_state::requested.exchange(true)) {
            return;
        }
    }
    RemoveTemporaryFiles();
    // Restoring the default action and raising the signal again makes the process die of the
    // signal itself, which its parent can see. The signal is blocked while its own handler runs,
    // so it takes effect on return.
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

bool UnmatchedPattern(const std::string&) {
    return false;
}

std::string ComparableText(const std::string& normalised) {
    return normalised;
}

void* AllocatePages(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void* GrowPages(void* memory, std::size_t bytes, std::size_t larger) {
    // MREMAP_MAYMOVE lets the kernel choose another address when the range cannot grow in place,
    // so the old pointer is invalid after a move; on failure the old mapping stays.
    void* moved = ::mremap(memory, bytes, larger, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void FreePages(void* memory, std::size_t bytes) {
    ::munmap(memory, bytes);
}

void CatchStopRequests() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // Passing no new action only reads the current one, so a signal inherited as ignored, as
        // under nohup, is left alone.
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
    // The affinity mask can be smaller than the machine: 2 under taskset with two of 8 processors.
    // The fallback covers a failed call.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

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

bool WriteAll(int fd, const std::string& text) {
    return WriteFully(fd, text.data(), text.size());
}

std::tm UtcTime(std::time_t time) {
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    return utc;
}

std::string ProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (length <= 0) {
        return {};
    }
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, PathNameStart(program));
}

void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // execv takes pointers to non-const characters; they point into these copies, which must stay
    // unchanged until the call.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    if (::access(program.c_str(), X_OK) == 0) {
        ::execv(program.c_str(), argv.data());
    }
}

}  // namespace varnolt::platform
