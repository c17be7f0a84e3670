// --cube in the statically linked varnolt-convert. NetCDF comes as a shared library with some forty
// others behind it (HDF5, curl, ...); loading them would cost every run of the tool several times what
// converting a file takes. So the tool stays static and hands a --cube run over to varnolt-convert-cube,
// the same tool linked with NetCDF, which it finds beside itself (in the build tree) or in
// ../libexec/varnolt/ (where it is installed). The handover replaces the process: the same process
// identifier, standard streams and ignored signals.
#include <string>
#include <vector>

#include "options.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

constexpr const char* kLacksNetcdf = "--cube needs NetCDF, which this build of varnolt-convert lacks";

}  // namespace

SeriesOutcome HandCubeToCompanion(const CliOptions& options, const std::atomic<bool>&, Console& console) {
#ifdef VARNOLT_CUBE_HELPER
    const std::string folder = platform::ProgramFolder();
    if (!folder.empty()) {
        std::vector<std::string> arguments{"varnolt-convert"};
        arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
        for (const char* place : {VARNOLT_CUBE_HELPER, "../libexec/varnolt/" VARNOLT_CUBE_HELPER}) {
            platform::ReplaceProcess(folder + place, arguments);
        }
    }
    console.Line(
        ToolMessage(std::string(kLacksNetcdf) + " (its companion " VARNOLT_CUBE_HELPER " is missing)"));
#else
    (void)options;
    console.Line(ToolMessage(kLacksNetcdf));
#endif
    return {ExitStatus::Refused, false};
}

}  // namespace varnolt::cli
