/*
 * Writes a series of grid files as one NetCDF cube, with one time step for each file. RunCube
 * settles the inputs, the destination and the window of cells, then gives PassOverSeries the
 * callbacks that open the output, write a step and finish. These share the destination, the
 * temporary name, the writer and the slice buffer through captured references, so the opening must
 * come before the first step, and the finish after at least one.
 */
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "base/conversion_error.h"
#include "options.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool.h"
#include "tool_platform.h"

#include "cube_writer.h"
#include "files/output_destination.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// The variable's name, long name and units as the product table gives them, and the global attributes of
// the series, with the history: when and by which command the cube was written.
CubeDescription Describe(const SeriesFile& first, const SeriesFile& last, std::size_t steps,
                         const std::vector<std::string>& headerLines, const std::string& commandLine) {
    CubeDescription description;
    // The first file's product describes the variable for the whole series.
    const ProductInfo& product = first.product;
    description.variableName = std::string(product.GetQuantity().variableName);
    description.longName = product.LongName();
    description.units = std::string(product.udunits);
    description.standardName = std::string(product.GetQuantity().standardName);
    // A month's grid holds the mean of its days.
    if (first.date.Monthly()) {
        description.cellMethods = "time: mean";
    }
    description.attributes = cube::GlobalAttributes(first, last, steps, headerLines, kToolTerms);
    const std::time_t now = std::time(nullptr);
    const std::tm utc = platform::UtcTime(now);
    // With a four-digit year the stamp takes 20 characters and a terminator, which fits. The time
    // has to be UTC because the format ends in a literal Z.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    description.attributes.push_back({"history", std::string(stamp) + ": " + cube::ValidUtf8(commandLine)});
    return description;
}

}  // namespace

// options.cube must be set before the call. The refusals all come before the destination is
// opened, which is what lets their messages say that nothing was written.
SeriesOutcome RunCube(const CliOptions& options, const std::atomic<bool>& stop, Console& console) {
    const auto start = std::chrono::steady_clock::now();
    const std::string& output = *options.cube;
    const SeriesInputs inputs = ReadSeriesInputs(options, SeriesGrids::Same);
    if (inputs.status != ExitStatus::Done) {
        console.Line(inputs.error);
        return {inputs.status, false};
    }
    const DestinationChoice choice = ChooseDestination(output, options.inputs, !options.force);
    if (const std::string refusal = RefuseSeriesOutput(choice, output, options); !refusal.empty()) {
        console.Line(ToolMessage(refusal + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }
    const std::vector<SeriesFile>& files = inputs.files;
    const GridGeometry& geometry = files.front().geometry;
    const TableSettings& settings = options.settings;
    GridWindow window;
    try {
        window = settings.boundsEnabled ? WindowInside(geometry, settings.bounds) : WholeGrid(geometry);
    } catch (const ConversionError& error) {
        console.Line(ToolMessage(std::string(error.what()) + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }
    if (settings.longitudesFrom0To360) {
        window = From0To360(geometry, window);
    }
    // An empty window is turned away here, before a writer is made for it.
    if (window.CellCount() == 0) {
        console.Line(ToolMessage(NoCellInBox(geometry) + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }

    // The cube is made under a temporary name, which the NetCDF library opens itself, and takes the
    // output's name when complete.
    std::optional<OutputDestination> destination;
    std::string temporary;
    // Declared after the destination and so destroyed before it: on an early return the writer
    // goes first, then the destination whose temporary file it was writing.
    std::unique_ptr<CubeWriter> writer;
    std::vector<float> slice;
    SeriesSteps steps;
    steps.begin = [&] {
        DestinationOptions opening;
        opening.mode = NewFileMode();
        opening.replace = options.force;
        destination.emplace(choice, output, std::move(opening));
        temporary = destination->WriteByName();
    };
    steps.step = [&](std::size_t i, const GridContents& contents) {
        // The writer waits for the first step because the global attributes need header lines,
        // which come with a file's contents.
        if (!writer) {
            writer = std::make_unique<CubeWriter>(temporary, output, geometry, window, files.size(),
                                                  Describe(files.front(), files.back(), files.size(),
                                                           contents.headerLines, options.commandLine));
        }
        DecodedSlice(contents, window, kCubeFill, slice);
        writer->WriteStep(
            i, TimeSpanOf(files[i].date), slice, cube::ValidUtf8(files[i].path),
            cube::ValidUtf8(cube::TrimmedLine(contents.headerLines.empty() ? "" : contents.headerLines[0])));
        // This pass counts its progress in cells, so a step returns the size of its slice.
        return static_cast<std::int64_t>(slice.size());
    };
    steps.finish = [&] {
        // The file must be closed before Complete gives it the output's name, or an unfinished
        // cube could appear there.
        writer->Close();
        destination->Complete();
    };
    // Nothing is undone by hand: without Complete the cube does not take the output's name, and
    // the writer and destination go when RunCube returns.
    steps.abandon = [] {};
    const SeriesPass pass = PassOverSeries(options, files, "cube", "cells", start, stop, console, steps);
    if (pass.interrupted) {
        if (!options.quiet) {
            console.Line(ToolMessage("interrupted: no cube written (" + Grouped(pass.filesDone) + " of " +
                                     Grouped(static_cast<std::int64_t>(files.size())) + " files read), in " +
                                     SecondsText(pass.seconds) + " s"));
        }
        // The status alone would read as success; the second value tells the caller of the
        // interruption.
        return {ExitStatus::Done, true};
    }
    // A failure is printed even when options.quiet is set, and its status is Failed rather than
    // Refused because the pass had already begun.
    if (!pass.failure.empty()) {
        console.Line(ToolMessage(pass.failure + "; no cube was written"));
        return {ExitStatus::Failed, false};
    }
    if (!options.quiet) {
        console.Line(ToolMessage(
            "wrote '" + output + "': " + Grouped(static_cast<std::int64_t>(files.size())) +
            (files.size() == 1 ? " time step" : " time steps") + " of " + std::to_string(window.bandCount) +
            " x " + std::to_string(window.columnCount) + " cells (lat x lon), " + files.front().date.Text() +
            " to " + files.back().date.Text() + ", in " + SecondsText(pass.seconds) + " s"));
    }
    return {ExitStatus::Done, false};
}

}  // namespace varnolt::cli
