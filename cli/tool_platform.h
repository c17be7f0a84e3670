#pragma once

// What the tool needs from the system beyond reading and writing files (file_platform.h): the command
// line, names and files, stop requests, the console, the clock, the program itself. One implementation
// for POSIX (tool_platform_posix.cpp) and one for Windows (tool_platform_win32.cpp), each behaving as the
// other does wherever the systems allow; no other file of the tool calls the system directly.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "files/file_platform.h"

namespace varnolt::platform {

// The arguments as UTF-8 text: argv as given on POSIX; on Windows the wide command line split and
// converted, so that every name arrives whole, with unquoted wildcards in names expanded as a POSIX shell
// does. Also puts standard output and standard error in binary mode on Windows, so
// that a table written there keeps its bytes. Call once, first.
std::vector<std::string> CommandLine(int argc, const char* const* argv);

// The argument is a wildcard pattern that reached the tool as it was typed because no file matched it: on
// Windows, where the tool expands patterns itself (CommandLine) and no name may hold "*" or "?". Never on
// POSIX, where the shell expands them and a name may hold any character.
bool UnmatchedPattern(const std::string& argument);

// A normalised path in the form in which two names of one file compare equal: the text itself on POSIX,
// in upper case on Windows, whose names ignore letter case.
std::string ComparableText(const std::string& normalised);

// Zero-filled memory of `bytes` (a multiple of the page size), its pages in place at once; nullptr when
// there is none.
void* AllocatePages(std::size_t bytes);
void FreePages(void* memory, std::size_t bytes);
// The memory of AllocatePages(bytes) made `larger` bytes long, its contents kept, without a second copy
// of them in memory (the pages are moved, not copied; the new ones are zero and put in place as they are
// first written): where it now lies, or nullptr when that cannot be done (always on Windows), the memory
// then as it was.
void* GrowPages(void* memory, std::size_t bytes, std::size_t larger);

// Ctrl+C, a termination and a hang-up (on Windows: Ctrl+C, Ctrl+Break and the closing of the console)
// set StopRequest() instead of ending the process; a second one ends it at once (on POSIX after removing
// the temporary files of CreateUniqueFile). A request that the starting shell set to be ignored stays
// ignored.
void CatchStopRequests();

// What the handlers of stop requests set (from a signal or console handler: lock-free atomics only).
namespace stop_state {
inline std::atomic<bool> requested{false};
inline std::atomic<int> status{0};  // 128 and the signal of the first request
}  // namespace stop_state

inline const std::atomic<bool>& StopRequest() {
    return stop_state::requested;
}
// The exit status of a stopped run: 128 and the signal (130 for Ctrl+C, 143 for a termination, 129 for a
// hang-up or a closed console).
inline int StopStatus() {
    const int status = stop_state::status.load();
    return status > 0 ? status : 130;
}

// The text that clears the line of a console in `width` columns and puts the cursor at its start.
std::string ClearLineText(int width);

// The number of processors this process may run on.
int ProcessorCount();

// Standard error is a terminal (on Windows a console).
bool StandardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when unknown.
int TerminalWidth();

// Writes the whole text to the descriptor, going on after interrupted writes: true when all of it went
// out, false with errno set when a write failed (callers with nowhere left to report that drop it). On
// Windows a console is given the text as wide characters, so that it shows UTF-8 text whole.
bool WriteAll(int fd, const std::string& text);

// The calendar time `time` in UTC.
std::tm UtcTime(std::time_t time);

// The folder of the running program, with its trailing separator; empty when it cannot be found.
std::string ProgramFolder();

// Replaces the running process with `program` given `arguments` (the first one its name): the same
// process identifier, standard streams and ignored signals. Returns only when that fails, with errno set
// (on Windows, which cannot replace a process, always, with ENOSYS).
void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace varnolt::platform
