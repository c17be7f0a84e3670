#pragma once

// Where an output goes, chosen once for every front end (the tool's tables, --site and --cube, the
// window's pass) from what its name leads to before any input is read, and opened by one type:
// - standard output, and an existing device, pipe or file already open in the process (/dev/stdout, a
//   link to it) are written into where they are, never replaced. None of them can take a byte back, so
//   each is held: it gets nothing until the whole output is known to be good (the null device aside,
//   which keeps nothing);
// - any other name, a regular file or none yet, gets a new file under a temporary name beside the file
//   its links lead to, put in its place once complete (AtomicTableFile, links followed as cp does).
// No output is ever one of the inputs, and standard output is never open on one (as cat refuses "input
// file is output file").
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/output_sink.h"
#include "files/table_file.h"

namespace varnolt {

enum class DestinationKind {
    StandardOutput,  // the process's standard output
    InPlace,         // an existing device, pipe or open file, written into where it is
    NewFile,         // a new file put in place of the name when complete
};

// Why an output is refused before anything is read or written.
enum class DestinationRefusal {
    None,
    OutputIsInput,          // the output is one of the inputs (one file by its name, a link or a hard link)
    StandardOutputIsInput,  // standard output is open on one of the inputs, a regular file
    Directory,              // the output is a directory
    Exists,                 // a file is there, and may not be replaced
};

struct DestinationChoice {
    DestinationKind kind = DestinationKind::NewFile;
    DestinationRefusal refusal = DestinationRefusal::None;
    std::string input;  // the input of OutputIsInput and StandardOutputIsInput
};

// Where `output` goes (none: standard output), from what the name leads to now, or why it is refused:
// it is one of `inputs`, a directory, or (with `refuseExisting`) a file that exists and would be
// replaced. A device, a pipe or an open file is never refused for existing: nothing in it is replaced.
DestinationChoice ChooseDestination(const std::optional<std::string>& output,
                                    const std::vector<std::string>& inputs, bool refuseExisting);

// An output held in memory is let through, once checked, beyond this many bytes (a table of a grid far
// larger than the TOMS one).
inline constexpr std::size_t kHeldOutputBytes = std::size_t{64} << 20;

struct DestinationOptions {
    mode_t mode = 0644;    // a new file's permissions (see AtomicTableFile)
    bool replace = false;  // a new file replaces one that is at the name when it is complete
    // A pipe that no program reads: waited for, or (false) a failure at once (ENXIO).
    bool waitForReader = true;
    // The sink's counting of rows (DescriptorSink): whether it counts, and where it reports them.
    bool countLines = true;
    std::atomic<std::int64_t>* rowsSeen = nullptr;
    // For a held output that grows past `heldBytes`: walks the whole input without writing anything and
    // throws what the run would throw, so that what is held may go out and the rest follow as it comes.
    // Without it the whole output is held, however large.
    std::function<void()> checkWhole;
    std::size_t heldBytes = kHeldOutputBytes;
};

// The chosen destination, opened: a new file's temporary file is created, a device or pipe opened
// (emptying nothing yet), and standard output taken as it is. Written through Sink(), finished by
// Complete(); destroyed without it, it leaves everything as it was (held bytes dropped, the temporary file
// removed), but a device or pipe that output was let through to keeps what it got.
class OutputDestination {
  public:
    // `path` is the output's name as the user gave it (messages name it), empty for standard output.
    // Throws ConversionError when the output cannot be opened; the choice must not be a refusal.
    OutputDestination(const DestinationChoice& choice, const std::string& path, DestinationOptions options);
    ~OutputDestination();
    OutputDestination(const OutputDestination&) = delete;
    OutputDestination& operator=(const OutputDestination&) = delete;

    DestinationKind Kind() const { return kind_; }
    // Where the bytes go. Its Close lets through what is held and closes; a table writer calls it.
    OutputSink& Sink();
    // The data rows passed on so far (held rows count once they go out).
    std::int64_t Rows() const;

    // For a writer that opens the new file by its name itself (the NetCDF library): the temporary file's
    // name, its descriptor closed. Only for DestinationKind::NewFile, instead of Sink().
    const std::string& WriteByName();

    // Closes the sink if it is not closed yet (what is held goes out) and puts a new file in its place.
    void Complete();

  private:
    class HeldSink;

    DestinationKind kind_;
    DestinationOptions options_;
    std::optional<AtomicTableFile> file_;
    std::unique_ptr<DescriptorSink> out_;
    std::unique_ptr<HeldSink> held_;
};

// A sink that keeps nothing: for a walk that only checks a file.
class DiscardSink final : public OutputSink {
  public:
    void Write(const char*, std::size_t) override {}
    void Close() override {}
    void CloseQuietly() noexcept override {}
};

}  // namespace varnolt
