// RunCube of the statically linked varnolt-convert. NetCDF comes as a shared library with some forty
// others behind it (HDF5, curl, ...); loading them would cost every run of the tool several times what
// converting a file takes. So the tool stays static and hands a --cube run over to varnolt-convert-cube,
// the same tool linked with NetCDF, which it finds beside itself (in the build tree) or in
// ../libexec/varnolt/ (where it is installed). The handover replaces the process: the same process
// identifier, standard streams and ignored signals.
#include <climits>
#include <string>
#include <vector>

#include "progress_display.h"
#include "series_run.h"

#ifdef VARNOLT_CUBE_HELPER
#include <unistd.h>
#endif

namespace varnolt::cli {

namespace {

constexpr const char* kLacksNetcdf = "--cube needs NetCDF, which this build of varnolt-convert lacks";

#ifdef VARNOLT_CUBE_HELPER

// The folder of the running program, with its trailing slash; empty when it cannot be found.
std::string ProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (length <= 0) {
        return {};
    }
    const std::string program(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

#endif

}  // namespace

SeriesOutcome RunCube(const CliOptions& options, const std::atomic<bool>&, Console& console) {
#ifdef VARNOLT_CUBE_HELPER
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        std::vector<std::string> arguments = options.arguments;
        std::vector<char*> argv;
        std::string name = "varnolt-convert";
        argv.push_back(name.data());
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        for (const char* place : {VARNOLT_CUBE_HELPER, "../libexec/varnolt/" VARNOLT_CUBE_HELPER}) {
            const std::string helper = folder + place;
            if (::access(helper.c_str(), X_OK) == 0) {
                ::execv(helper.c_str(), argv.data());
            }
        }
    }
    console.Line(
        ToolMessage(std::string(kLacksNetcdf) + " (its companion " VARNOLT_CUBE_HELPER " is missing)"));
#else
    (void)options;
    console.Line(ToolMessage(kLacksNetcdf));
#endif
    return {2, false};
}

}  // namespace varnolt::cli
