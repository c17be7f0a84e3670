/*
 * Samples the chosen sites in each input grid and writes the values as CSV rows, file after file
 * in date order. Inputs, sites and destination are checked first, so a refusal comes before any
 * output is opened. The pass then drives four callbacks that share one text block and one
 * destination: the first opens the destination, the step appends rows and writes out full blocks,
 * and the last either completes the output or drops it. The outcome handed back carries the exit
 * status and whether the run was interrupted.
 */
#include <chrono>
#include <cstring>
#include <optional>

#include "base/conversion_error.h"
#include "file_conversion.h"
#include "files/output_destination.h"
#include "progress_display.h"
#include "series/site_series.h"
#include "series_run.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// Rows go out in blocks of about this size.
constexpr std::size_t kBlockBytes = 1 << 16;

// Every site must lie inside the grid of every file: a refusal naming the first that does not, or empty.
std::string RefuseSites(const std::vector<Site>& sites, const std::vector<SeriesFile>& files) {
    // Points at the grid checked last, so a run of files on one grid costs a single check of the
    // sites. Only neighbours are compared: grids A, A, B, A are checked three times.
    const GridGeometry* checked = nullptr;
    for (const SeriesFile& file : files) {
        if (checked != nullptr && SameGeometry(*checked, file.geometry)) {
            continue;
        }
        checked = &file.geometry;
        for (const Site& site : sites) {
            const std::string outside = SiteOutsideGrid(site, file.geometry);
            if (!outside.empty()) {
                return outside + " ('" + file.path + "')";
            }
        }
    }
    return {};
}

}  // namespace

SeriesOutcome RunSites(const CliOptions& options, const std::atomic<bool>& stop, Console& console) {
    // Taken before the inputs are gathered, so the reported seconds include that work.
    const auto start = std::chrono::steady_clock::now();
    const SeriesInputs inputs = ReadSeriesInputs(options, SeriesGrids::Any);
    if (inputs.status != ExitStatus::Done) {
        console.Line(inputs.error);
        return {inputs.status, false};
    }
    const std::vector<SeriesFile>& files = inputs.files;
    if (const std::string refusal = RefuseSites(options.sites, files); !refusal.empty()) {
        console.Line(ToolMessage(refusal + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }
    const bool toStandardOutput = !options.output || *options.output == kStandardOutput;
    const std::optional<std::string> output = toStandardOutput ? std::nullopt : options.output;
    const DestinationChoice choice = ChooseDestination(output, options.inputs, !options.force);
    if (const std::string refusal = RefuseSeriesOutput(choice, output.value_or(std::string()), options);
        !refusal.empty()) {
        console.Line(ToolMessage(refusal + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }

    // Standard output, a device or a pipe gets the series only once every file has been read: it is held
    // whole (rows of sites and days, far smaller than the grids they come from).
    std::optional<OutputDestination> destination;
    // The header waits in the block and leaves with the first rows written, or in the finish step
    // when the series is short.
    std::string block = SiteSeriesHeader();
    SeriesSteps steps;
    // The callbacks capture locals by reference, which holds because the pass runs them before
    // this function returns.
    steps.begin = [&] {
        DestinationOptions opening;
        opening.mode = NewFileMode();
        opening.replace = options.force;
        destination.emplace(choice, output.value_or(std::string()), std::move(opening));
    };
    steps.step = [&](std::size_t i, const GridContents& contents) {
        for (const Site& site : options.sites) {
            SiteSample sample = SampleSite(contents, site, options.siteInterpolation);
            // Only negative longitudes move, before the row is formed: -10.5 becomes 349.5, while
            // 0 and 120 stay.
            if (options.settings.longitudesFrom0To360 && sample.cellLongitude < 0.0) {
                sample.cellLongitude += 360.0;
            }
            block += SiteSeriesRow(site, files[i].date, sample);
        }
        // Tested once per file, after the rows of all its sites, so a block can exceed the limit
        // by up to one file's rows.
        if (block.size() >= kBlockBytes) {
            destination->Sink().Write(block.data(), block.size());
            block.clear();
        }
        return static_cast<std::int64_t>(options.sites.size());
    };
    // Writes what is left below the block size; completing must come last, once all rows are in
    // the sink.
    steps.finish = [&] {
        destination->Sink().Write(block.data(), block.size());
        destination->Complete();
    };
    // Destroys the destination without completing it.
    steps.abandon = [&] { destination.reset(); };
    const SeriesPass pass = PassOverSeries(options, files, "series", toStandardOutput ? nullptr : "rows",
                                           start, stop, console, steps);
    const auto total = static_cast<std::int64_t>(files.size());
    // An interrupted run keeps the status Done; RunTool looks at the flag first and returns the
    // stop status instead.
    if (pass.interrupted) {
        if (!options.quiet) {
            console.Line(ToolMessage("interrupted: no series written, " + Grouped(pass.filesDone) + " of " +
                                     Grouped(total) + " files read, in " + SecondsText(pass.seconds) + " s"));
        }
        return {ExitStatus::Done, true};
    }
    // The cause is told even with the quiet option, and the destination goes out of scope
    // uncompleted.
    if (!pass.failure.empty()) {
        console.Line(ToolMessage(pass.failure + "; no series was written"));
        return {ExitStatus::Failed, false};
    }
    if (!options.quiet) {
        console.Line(ToolMessage("wrote " + Grouped(pass.rows) + (pass.rows == 1 ? " row" : " rows") +
                                 " of " + Grouped(static_cast<std::int64_t>(options.sites.size())) +
                                 (options.sites.size() == 1 ? " site" : " sites") + " over " +
                                 Grouped(total) + (total == 1 ? " file" : " files") + ", in " +
                                 SecondsText(pass.seconds) + " s"));
    }
    return {ExitStatus::Done, false};
}

}  // namespace varnolt::cli
