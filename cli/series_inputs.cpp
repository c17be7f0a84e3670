
/*
 * Gathers the input files of a series before any output is written, and words the reason for
 * refusing a destination. Each input is described from its head alone, and the list is put to the
 * ordering step only if every input could be described. Callers must look at the status before
 * using the files, as the list may be incomplete after a failure.
 */
#include "base/conversion_error.h"
#include "files/input_loading.h"
#include "grid/grid_lines.h"
#include "options.h"
#include "output_naming.h"
#include "series_run.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// The head of a file (see LoadHead); a folder is named as such.
std::string ReadHead(const std::string& path) {
    if (platform::InspectPath(path).directory) {
        throw ConversionError("it is a directory");
    }
    return LoadHead(path);
}

}  // namespace

SeriesInputs ReadSeriesInputs(const CliOptions& options, SeriesGrids grids) {
    SeriesInputs inputs;
    for (const std::string& path : options.inputs) {
        // The try is inside the loop so that one run reports all unusable inputs: two bad ones
        // among three give two messages, one to a line.
        try {
            inputs.files.push_back(DescribeSeriesFile(ReadHead(path), path, options.settings));
        } catch (const std::exception& error) {
            if (!inputs.error.empty()) {
                inputs.error += '\n';
            }
            inputs.error += ToolMessage(InputFailure("use", path, WordedFailure(error, kToolTerms)));
            inputs.status = ExitStatus::Failed;
        }
    }
    // An incomplete list is not ordered, since the result would be judged without the failed
    // files.
    if (inputs.status != ExitStatus::Done) {
        inputs.error += '\n';
        inputs.error += ToolMessage("nothing was written");
        return inputs;
    }
    try {
        OrderSeries(inputs.files, grids);
    } catch (const ConversionError& error) {
        // Assigning loses nothing, as no input has failed at this point. Refused, unlike Failed,
        // means that the inputs could be described one by one but were not accepted as a series.
        inputs.error = ToolMessage(error.Worded(kToolTerms) + "; nothing was written");
        inputs.status = ExitStatus::Refused;
    }
    return inputs;
}

std::string RefuseSeriesOutput(const DestinationChoice& choice, const std::string& output,
                               const CliOptions& options) {
    // Only None leaves the switch; the other refusals return their own message.
    switch (choice.refusal) {
        case DestinationRefusal::None:
            break;
        case DestinationRefusal::OutputIsInput:
            return "the output '" + output + "' is the input file '" + choice.input + "'";
        case DestinationRefusal::StandardOutputIsInput:
            return "standard output is the input file '" + choice.input + "'; name the output with -o FILE";
        case DestinationRefusal::Directory:
            return "the output '" + output + "' is a directory";
        case DestinationRefusal::Exists:
            return "the output file '" + output + "' exists; --force replaces it";
    }
    // A cube is put in place by renaming, which would replace the device node or pipe with a regular file.
    if (options.cube && choice.kind != DestinationKind::NewFile) {
        return "the output '" + output + "' is a device or a pipe; a cube is written only to a regular file";
    }
    // Empty means no objection. Without a cube, a device or a pipe also gets here.
    return {};
}

}  // namespace varnolt::cli
