#pragma once

namespace varnolt::cli {

// The whole command-line tool: reads the command line, converts, reports, and returns the exit status.
int RunTool(int argc, const char* const* argv);

}  // namespace varnolt::cli
