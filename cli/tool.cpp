#include "tool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/conversion_error.h"
#include "batch.h"
#include "file_conversion.h"
#include "file_info.h"
#include "files/input_loading.h"
#include "files/output_destination.h"
#include "files/table_file.h"
#include "grid/grid_lines.h"
#include "input_bytes.h"
#include "options.h"
#include "output_naming.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

constexpr int kExitDone = StatusCode(ExitStatus::Done);
constexpr int kExitFailed = StatusCode(ExitStatus::Failed);
constexpr int kExitRefused = StatusCode(ExitStatus::Refused);

std::string Explain(const FileJob& job, const FileResult& result) {
    if (result.outcome == Outcome::Refused) {
        return ToolMessage("'" + job.input + "' not converted: " + result.cause);
    }
    return ToolMessage(InputFailure("convert", job.input, result.cause));
}

// Writes a report (--info, --help, --version) to standard output: false, after saying why on standard
// error, when it could not all be written (a full disk, a closed device), which must not pass for success.
bool Report(const std::string& text) {
    if (platform::WriteAll(platform::kStandardOutputFd, text)) {
        return true;
    }
    const int error = errno;
    platform::WriteAll(
        platform::kStandardErrorFd,
        ToolMessage("cannot write to standard output: " + std::string(std::strerror(error))) + "\n");
    return false;
}

// --info: describes every input on standard output; status 1 when one cannot be read or converted, or the
// description cannot be written.
int DescribeInputs(const CliOptions& options) {
    // Appending to an input would change the file described next, or this one on a second run.
    const DestinationChoice out = ChooseDestination(std::nullopt, options.inputs, false);
    if (out.refusal == DestinationRefusal::StandardOutputIsInput) {
        platform::WriteAll(
            platform::kStandardErrorFd,
            ToolMessage("standard output is the input file '" + out.input + "'; nothing was written") + "\n");
        return kExitRefused;
    }
    bool anyProblem = false;
    bool first = true;
    InputReader reader;  // an endless input costs no more than the limit
    for (const std::string& input : options.inputs) {
        std::string_view bytes;
        try {
            bytes = reader.Read(input);
        } catch (const ConversionError& error) {
            platform::WriteAll(platform::kStandardErrorFd,
                               ToolMessage(InputFailure("describe", input, error.what())) + "\n");
            anyProblem = true;
            continue;
        }
        const GridFileInfo info = ExamineGridBytes(bytes, input, options.settings);
        anyProblem = anyProblem || !info.problem.empty();
        std::string text(first ? 0 : 1, '\n');  // a blank line between two files
        text += FormatGridFileInfo(input, info);
        if (!Report(text)) {
            return kExitFailed;
        }
        first = false;
    }
    return anyProblem ? kExitFailed : kExitDone;
}

}  // namespace

int RunTool(int argc, const char* const* argv, CubeRun runCube) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.action) {
        case CliAction::Help:
            return Report(HelpText()) ? kExitDone : kExitFailed;
        case CliAction::Version:
            return Report(VersionText()) ? kExitDone : kExitFailed;
        case CliAction::UsageError:
            platform::WriteAll(
                platform::kStandardErrorFd,
                ToolMessage(parsed.error) + "\nTry 'varnolt-convert --help' for more information.\n");
            return kExitRefused;
        case CliAction::Run:
            break;
    }
    const CliOptions& options = parsed.options;
    if (options.info) {
        return DescribeInputs(options);
    }
    if (options.cube || !options.sites.empty()) {
        platform::CatchStopRequests();
        Console console;
        const SeriesOutcome outcome = options.cube ? runCube(options, platform::StopRequest(), console)
                                                   : RunSites(options, platform::StopRequest(), console);
        if (outcome.interrupted) {
            return platform::StopStatus();
        }
        return StatusCode(outcome.status);
    }
    const BatchPlan plan = PlanBatch(options.inputs, OutputChoice{options.output, options.outputDirectory});
    if (!plan.error.empty()) {
        platform::WriteAll(platform::kStandardErrorFd,
                           ToolMessage(plan.error + "; nothing was written") + "\n");
        return kExitRefused;
    }
    if (options.outputDirectory) {
        std::error_code error;
        std::filesystem::create_directories(platform::SystemPath(*options.outputDirectory), error);
        if (error) {
            platform::WriteAll(platform::kStandardErrorFd,
                               ToolMessage("cannot create the output directory '" + *options.outputDirectory +
                                           "': " + error.message()) +
                                   "\n");
            return kExitFailed;
        }
    }

    BatchOptions batch;
    batch.settings = options.settings;
    batch.force = options.force;
    batch.jobs = options.jobs > 0 ? options.jobs : ProcessorCount();
    batch.newFileMode = NewFileMode();  // before any thread starts: reading the umask sets it for a moment

    platform::CatchStopRequests();
    Console console;
    BatchCounters counters;
    BatchResult result;
    {
        // No bar beside a table on standard output, which may be the same terminal.
        std::unique_ptr<ProgressBar> bar;
        if (!options.quiet && platform::StandardErrorIsTerminal() && options.output != kStandardOutput) {
            try {
                bar = std::make_unique<ProgressBar>(console, counters,
                                                    static_cast<std::int64_t>(plan.jobs.size()));
            } catch (const std::system_error&) {
                // No thread for the bar: the batch runs without one.
            }
        }
        result = RunBatch(plan.jobs, batch, platform::StopRequest(), counters);
    }

    // A single input that was not converted is told by its cause alone.
    const bool single = plan.jobs.size() == 1;
    if (!options.quiet &&
        (!single || result.files.front().outcome == Outcome::Converted || result.interrupted)) {
        console.Line(ToolMessage(Summary(result)));
    }
    bool anyFailed = false;
    bool anyRefused = false;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const FileResult& file = result.files[i];
        if (!options.quiet && !file.note.empty()) {
            console.Line(ToolMessage("'" + plan.jobs[i].input + "': " + file.note));
        }
        if (file.outcome == Outcome::Refused || file.outcome == Outcome::Failed) {
            (file.outcome == Outcome::Refused ? anyRefused : anyFailed) = true;
            console.Line(Explain(plan.jobs[i], file));
        }
    }
    if (result.interrupted) {
        return platform::StopStatus();
    }
    if (anyFailed) {
        return kExitFailed;
    }
    if (anyRefused) {
        // A single input refused is a refusal of the whole command; among several it is one failed file.
        return single ? kExitRefused : kExitFailed;
    }
    return kExitDone;
}

}  // namespace varnolt::cli
