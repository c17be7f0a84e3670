#pragma once

// Runs the built varnolt-convert as a child process (no shell between) and collects what it wrote. On
// Windows the program is the varnolt-convert.exe beside the test program, and arguments are UTF-8 text.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_dir.h"

namespace varnolt::cli::testing {

struct ToolRun {
    int status = -1;         // the exit status, or 128 + the signal that ended the process
    std::string out;         // standard output
    std::string err;         // standard error
    long peakKilobytes = 0;  // on POSIX the most memory the process held at once (its peak resident size)
};

// A started process whose output goes to files in `captureDir`; its standard error goes to `errorPath`
// instead when that is given (a terminal, say; ToolRun::err then stays empty), and its standard output to
// the existing `outputPath` when that is given (a device, say; ToolRun::out then stays empty), written
// from its start as by the shell's "1<>", or with `appendOutput` at its end as by ">>".
class ToolProcess {
  public:
    ToolProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                const std::filesystem::path& captureDir, const std::string& errorPath = {},
                const std::string& outputPath = {}, bool appendOutput = false);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

#ifndef _WIN32
    pid_t Pid() const {
        return pid_;
    }
    void Signal(int signal) const;
#endif
    // Waits for the end (at most `timeoutSeconds`, then kills it and fails the test).
    ToolRun Wait(double timeoutSeconds = 60.0);

  private:
    // Adds what the process wrote to `run` and removes the files that caught it.
    ToolRun Collected(ToolRun run);

    std::filesystem::path out_;
    std::filesystem::path err_;
#ifdef _WIN32
    void* process_ = nullptr;  // the HANDLE of the process
#else
    pid_t pid_ = -1;
#endif
};

// The regular 288 x 180 grid of the generator, and its table as a single-file run of the tool writes it.
const std::string& RegularGrid();
const std::string& RegularTable();

// Runs the tool to its end in `workDir`.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& workDir);

using varnolt::testing::TempDir;

using varnolt::testing::ReadBytes;
using varnolt::testing::WriteBytes;
// Names in a directory (UTF-8 text), sorted.
std::vector<std::string> Listing(const std::filesystem::path& dir);

#ifndef _WIN32
// A small file system (tmpfs) of 1 MiB mounted on a fresh directory for the life of this object, for runs
// that meet a full disk. Mounting needs the right to (root, as in CI): where it is missing, Mounted() is
// false and Why() says so, for a skip message.
class SmallFileSystem {
  public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    // Empties the file system, then fills it up to `freeBytes` free (rounded to whole pages).
    void LeaveFree(std::uintmax_t freeBytes);

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

// A named pipe at `path` that holds `bytes` and whose writing end stays open while this object lives: a
// reader gets the bytes and then waits for more, as on a stalled network file or an endless stream.
class HeldPipe {
  public:
    HeldPipe(const std::filesystem::path& path, const std::string& bytes);
    ~HeldPipe();
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;

  private:
    int fd_ = -1;
};

// Waits (at most 30 s) until a name that begins with `prefix` appears in `dir`: a run's temporary file.
bool WaitForName(const std::filesystem::path& dir, const std::string& prefix);

// Starts the tool with `args` in `dir`, waits for its temporary file (a name beginning with
// `temporaryPrefix`) and for a read that then waits on a HeldPipe, and sends two Ctrl+C: what it did.
ToolRun StopTwiceWhileAReadWaits(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                 const std::string& temporaryPrefix);

// Hard links to `source` in `dir` named x_YYYYMMDD.txt for `count` days (25 days a month, from 2001), so
// that one undated grid makes a long series: the names, in order.
std::vector<std::string> DatedLinks(const std::filesystem::path& dir, const std::filesystem::path& source,
                                    int count);

// The names in `dir` that begin with "." (temporary files left behind).
std::vector<std::string> HiddenNames(const std::filesystem::path& dir);
#endif

}  // namespace varnolt::cli::testing
