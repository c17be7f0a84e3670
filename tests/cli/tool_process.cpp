/*
 * Runs varnolt-convert as a child process and gathers its status, output and errors, with one
 * implementation for Windows and one for POSIX. The ToolProcess constructor sends each output
 * stream to a capture file or to a path of the caller's; Wait reaps the child, and Collected then
 * reads and removes the capture files. RunTool joins these steps for plain runs, while a test that
 * must interrupt a run holds the ToolProcess, waits for a file with WaitForName and calls Signal
 * before Wait. The other helpers prepare inputs and surroundings: shared grids, dated links, a
 * nearly full file system and a pipe that keeps its reader waiting.
 */
#include "tool_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "files/file_platform.h"
#include "grid_generator.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that the child gets the environment of the test program.
extern char** environ;
#endif

namespace varnolt::cli::testing {

namespace fs = std::filesystem;

// Call it after the child has ended, or the text may be incomplete. An empty path marks a stream
// that went to the caller's own file, which is neither read nor removed here.
ToolRun ToolProcess::Collected(ToolRun run) {
    if (!out_.empty()) {
        run.out = ReadBytes(out_);
    }
    if (!err_.empty()) {
        run.err = ReadBytes(err_);
    }
    std::error_code ignored;
    fs::remove(out_, ignored);
    fs::remove(err_, ignored);
    return run;
}

#ifdef _WIN32

namespace {

// One argument as the C runtime of the child splits its command line: quoted when it holds a blank or a
// quote or is empty, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument has to be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote n backslashes become 2n + 1, the odd one escaping the quote: one
        // backslash and a quote turn into three and a quote. Before other characters they stay as
        // they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end are doubled, or the last would escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

HANDLE InheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// varnolt-convert.exe in the folder of the running test program.
std::wstring ToolProgram() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (fs::path(self).parent_path() / L"varnolt-convert.exe").wstring();
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& args, const fs::path& workDir,
                         const fs::path& captureDir, const std::string& errorPath,
                         const std::string& outputPath, bool appendOutput) {
    // The process id keeps test programs that share a capture folder apart, the counter the runs
    // within one program.
    static int counter = 0;
    const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter);
    out_ = captureDir / ("stdout-" + tag);
    err_ = captureDir / ("stderr-" + tag);
    const std::wstring program = ToolProgram();
    std::wstring commandLine = Quoted(program);
    for (const std::string& arg : args) {
        commandLine += L' ';
        commandLine += Quoted(platform::WideFromText(arg));
    }
    const HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (outputPath.empty()) {
        out = InheritableFile(out_, GENERIC_WRITE, CREATE_ALWAYS);
    } else {
        // Tells Collected that there is no capture file for this stream.
        out_.clear();
        out = InheritableFile(platform::PathFromText(outputPath),
                              appendOutput ? FILE_APPEND_DATA : GENERIC_WRITE, OPEN_EXISTING);
    }
    HANDLE err = INVALID_HANDLE_VALUE;
    if (errorPath.empty()) {
        err = InheritableFile(err_, GENERIC_WRITE, CREATE_ALWAYS);
    } else {
        err_.clear();
        err = InheritableFile(platform::PathFromText(errorPath), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    const std::wstring directory = workDir.wstring();
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handles
    // must be inherited (TRUE) for the three streams to reach the child.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         directory.c_str(), &startup, &started)) {
        ::CloseHandle(started.hThread);
        process_ = started.hProcess;
    } else {
        ADD_FAILURE() << "cannot start varnolt-convert.exe: error " << ::GetLastError();
    }
    // The child has its own copies; ours must be closed, or Collected could not delete the capture
    // files.
    for (const HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
}

ToolProcess::~ToolProcess() {
    // Reached with a live child when Wait was not called, for instance after a fatal check.
    // Waiting for its end releases the files it holds open.
    if (process_ != nullptr) {
        ::TerminateProcess(process_, 1);
        ::WaitForSingleObject(process_, INFINITE);
        ::CloseHandle(process_);
    }
}

ToolRun ToolProcess::Wait(double timeoutSeconds) {
    ToolRun run;
    if (process_ == nullptr) {
        return run;
    }
    if (::WaitForSingleObject(process_, static_cast<DWORD>(timeoutSeconds * 1000)) != WAIT_OBJECT_0) {
        ::TerminateProcess(process_, 1);
        ::WaitForSingleObject(process_, INFINITE);
        ADD_FAILURE() << "varnolt-convert did not finish within " << timeoutSeconds << " s";
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    ::CloseHandle(process_);
    // A second Wait then returns an empty ToolRun, and the destructor leaves the closed handle
    // alone.
    process_ = nullptr;
    run.status = static_cast<int>(status);
    return Collected(run);
}

#else

ToolProcess::ToolProcess(const std::vector<std::string>& args, const fs::path& workDir,
                         const fs::path& captureDir, const std::string& errorPath,
                         const std::string& outputPath, bool appendOutput) {
    static int counter = 0;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
    out_ = captureDir / ("stdout-" + tag);
    err_ = captureDir / ("stderr-" + tag);

    // argv points into these strings, so the vector must not change once the pointers are taken,
    // and must live until posix_spawn returns.
    std::vector<std::string> argvText;
    argvText.push_back(VARNOLT_CONVERT_PATH);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    } else {
        out_.clear();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                         O_WRONLY | O_NOCTTY | (appendOutput ? O_APPEND : 0), 0);
    }
    if (errorPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    } else {
        err_.clear();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_RDWR | O_NOCTTY, 0);
    }
    // The actions run in the order they were added. The streams are opened before the change of
    // folder, so a relative outputPath or errorPath counts from the test's folder, not from
    // workDir.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // The child starts with default signal handling whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, and a blocked one stays blocked; either would
    // keep SIGINT from reaching the tool.
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn would disregard both signal sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // The id is unspecified after a failed start; -1 makes Signal, Wait and the destructor do
        // nothing.
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << VARNOLT_CONVERT_PATH << ": " << std::strerror(error);
    }
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// The check matters: kill with -1 or 0 would signal whole groups of processes, the test runner
// among them.
void ToolProcess::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

ToolRun ToolProcess::Wait(double timeoutSeconds) {
    ToolRun run;
    if (pid_ <= 0) {
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        struct rusage usage {};
        // Polls without blocking so that the deadline can be kept; wait4 returns 0 while the child
        // still runs, and also delivers its resource usage.
        const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            run.peakKilobytes = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ADD_FAILURE() << "varnolt-convert did not finish within " << timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    // As a shell reports it: exit code 2 gives 2, death by SIGKILL 128 + 9 = 137, which is also
    // the status after a timeout.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Collected(run);
}

#endif

const std::string& RegularGrid() {
    static const std::string text = examples::MakeGridText();
    return text;
}

// Made once, by the tool itself, from RegularGrid. Comparing with it shows that two runs agree,
// not that the numbers are right.
const std::string& RegularTable() {
    static const std::string table = [] {
        TempDir dir;
        WriteBytes(dir / "grid.epr", RegularGrid());
        const ToolRun run = RunTool({"grid.epr"}, dir.Path());
        // Not an ASSERT, which returns no value and so does not compile in a function returning a
        // string.
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadBytes(dir / "grid.txt");
    }();
    return table;
}

ToolRun RunTool(const std::vector<std::string>& args, const fs::path& workDir) {
    // The capture files go to the system's temporary folder, so a Listing of workDir shows no
    // files of the harness.
    ToolProcess process(args, workDir, fs::temp_directory_path());
    return process.Wait();
}

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(platform::TextFromPath(entry.path().filename()));
    }
    // Directory iteration has no fixed order; sorted names can be compared with an expected list.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32

// Mounting needs privileges that a test run may lack; a failure is therefore kept in why_ and not
// reported as a test failure.
SmallFileSystem::SmallFileSystem() {
    if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0) {
        mounted_ = true;
    } else {
        why_ = std::string("cannot mount a small file system here (") + std::strerror(errno) + ")";
    }
}

SmallFileSystem::~SmallFileSystem() {
    // The unmount comes before dir_ is destroyed, as members go after this body; a folder that is
    // still a mount point cannot be removed. MNT_DETACH works even while files are open.
    if (mounted_) {
        ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
}

// Needs the mount, or the space measured would be that of the surrounding disk. Everything in the
// folder is removed first; then with 1048576 bytes available and 4096 to leave, the filler gets
// 1044480. If less is available than asked for, the filler is empty.
void SmallFileSystem::LeaveFree(std::uintmax_t freeBytes) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
        fs::remove_all(entry.path());
    }
    const fs::space_info space = fs::space(dir_.Path());
    const std::uintmax_t fill = space.available > freeBytes ? space.available - freeBytes : 0;
    WriteBytes(dir_.Path() / "filler", std::string(static_cast<std::size_t>(fill), 'x'));
}

// A reader gets the bytes and then waits: this object keeps the writing end open, so no end of
// file comes until it is destroyed.
HeldPipe::HeldPipe(const fs::path& path, const std::string& bytes) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the pipe " << path << ": " << std::strerror(errno);
        return;
    }
    // Opened for reading and writing, which does not wait for a reader; the pipe's buffer holds the bytes.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    // The bytes must fit the pipe's buffer: the descriptor does not block, so a larger text is
    // written in part and reported as a failure.
    if (fd_ < 0 || ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "cannot fill the pipe " << path << ": " << std::strerror(errno);
    }
}

HeldPipe::~HeldPipe() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool WaitForName(const fs::path& dir, const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : Listing(dir)) {
            // Matches at the start of the name, so the rest of a temporary name need not be known.
            if (name.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The first pause gives the tool time to reach the read that blocks, the second to take the first
// signal. Without the second, two pending SIGINTs could merge into one.
ToolRun StopTwiceWhileAReadWaits(const std::vector<std::string>& args, const fs::path& dir,
                                 const std::string& temporaryPrefix) {
    ToolProcess tool(args, dir, dir);
    EXPECT_TRUE(WaitForName(dir, temporaryPrefix)) << "the run made no temporary file";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tool.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tool.Signal(SIGINT);
    return tool.Wait();
}

// Gives one file many dated names without copying it; source and dir must be on the same file
// system. With 25 days a month each date exists and none repeats: day 0 is x_20010101.txt, 24
// x_20010125.txt, 25 x_20010201.txt and 300 x_20020101.txt.
std::vector<std::string> DatedLinks(const fs::path& dir, const fs::path& source, int count) {
    std::vector<std::string> names;
    for (int day = 0; day < count; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "x_%04d%02d%02d.txt", 2001 + day / 300, 1 + day / 25 % 12,
                      1 + day % 25);
        fs::create_hard_link(source, dir / name);
        names.emplace_back(name);
    }
    return names;
}

// The names with a leading dot, sorted as Listing gives them; this is how the tool's temporary
// files are named.
std::vector<std::string> HiddenNames(const fs::path& dir) {
    std::vector<std::string> hidden;
    for (const std::string& name : Listing(dir)) {
        if (!name.empty() && name.front() == '.') {
            hidden.push_back(name);
        }
    }
    return hidden;
}

#endif

}  // namespace varnolt::cli::testing
