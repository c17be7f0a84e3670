#pragma once

#include <atomic>

namespace varnolt::cli {

struct CliOptions;
class Console;
struct SeriesOutcome;

// The exit statuses of varnolt-convert. A run ended by a stop request (Ctrl+C, a signal) exits with 128
// and the signal instead (platform::StopStatus).
enum class ExitStatus {
    Done = 0,     // everything asked for was written (--info: every file reads by its grid)
    Failed = 1,   // a file failed: it cannot be read, converted or dated; among several, one was refused
    Refused = 2,  // the command asks for what cannot be done: a usage error, inputs that do not go
                  // together, a box without a cell, a refused output; nothing was written
};

constexpr int StatusCode(ExitStatus status) {
    return static_cast<int>(status);
}

// What --cube runs (series_run.h): RunCube in the program linked with NetCDF, HandCubeToCompanion in the
// statically linked varnolt-convert.
using CubeRun = SeriesOutcome (*)(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// The whole command-line tool: reads the command line, converts (a cube by `runCube`), reports, and
// returns the exit status.
int RunTool(int argc, const char* const* argv, CubeRun runCube);

}  // namespace varnolt::cli
