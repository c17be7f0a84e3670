#pragma once

#include <atomic>

namespace varnolt::cli {

struct CliOptions;
class Console;
struct SeriesOutcome;

// What --cube runs (series_run.h): RunCube in the program linked with NetCDF, HandCubeToCompanion in the
// statically linked varnolt-convert.
using CubeRun = SeriesOutcome (*)(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// --cube OUT: one NetCDF cube of all inputs, written under a temporary name and renamed when complete
// (cube_run.cpp, in the program linked with NetCDF).
SeriesOutcome RunCube(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// --cube OUT in the statically linked varnolt-convert (cube_handoff.cpp): the run handed over to the
// companion program linked with NetCDF, which then runs RunCube; refused when there is none.
SeriesOutcome HandCubeToCompanion(const CliOptions& options, const std::atomic<bool>& stop, Console& console);

// The whole command-line tool: reads the command line, converts (a cube by `runCube`), reports, and
// returns the exit status.
int RunTool(int argc, const char* const* argv, CubeRun runCube);

}  // namespace varnolt::cli
