// varnolt-convert: the command-line front end of the conversion.
#include <string>
#include <vector>

#include "tool.h"
#include "tool_platform.h"

#ifdef VARNOLT_CUBE_COMPANION
#include <cstdio>
#include <cstdlib>

#include "cube_writer.h"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = varnolt::platform::CommandLine(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    pointers.push_back(nullptr);
#ifdef VARNOLT_CUBE_COMPANION
    const varnolt::cli::CubeRun runCube = varnolt::cli::RunCube;
#else
    const varnolt::cli::CubeRun runCube = varnolt::cli::HandCubeToCompanion;
#endif
    const int status = varnolt::cli::RunTool(static_cast<int>(arguments.size()), pointers.data(), runCube);
#ifdef VARNOLT_CUBE_COMPANION
    // After a failed write the NetCDF library's own clean-up at exit would crash on the file it gave up
    // (the run has already removed it and said what happened): end without that clean-up.
    if (varnolt::CubeWriter::LibraryUnsettled()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
#endif
    return status;
}
