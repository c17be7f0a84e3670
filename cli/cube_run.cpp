#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "base/conversion_error.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool_platform.h"

#include "cube_writer.h"
#include "files/output_destination.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD, as NetCDF
// text attributes are read as UTF-8 (header lines of old files may hold Latin-1 bytes, names anything).
std::string ValidUtf8(const std::string& text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string valid;
    valid.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;  // the allowed range of the second byte
        unsigned char high = 0xBF;
        if (byte < 0x80) {
            length = 1;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            low = byte == 0xE0 ? 0xA0 : 0x80;
            high = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            low = byte == 0xF0 ? 0x90 : 0x80;
            high = byte == 0xF4 ? 0x8F : 0xBF;
        }
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (whole) {
            valid.append(text, i, length);
            i += length;
        } else {
            valid += kReplacement;
            ++i;
        }
    }
    return valid;
}

// A first line without the blanks around it.
std::string Trimmed(const std::string& line) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

// The variable's name, long name and units as the product table gives them.
CubeDescription Describe(const SeriesFile& first, const SeriesFile& last, std::size_t steps,
                         const std::string& firstLine, const std::string& commandLine) {
    CubeDescription description;
    const ProductInfo& product = first.product;
    description.variableName = std::string(product.GetQuantity().variableName);
    description.longName = product.LongName();
    description.units = std::string(product.udunits);
    description.standardName = std::string(product.GetQuantity().standardName);
    std::string name(product.Name());
    if (!name.empty()) {
        name[0] = static_cast<char>(name[0] - ('a' <= name[0] && name[0] <= 'z' ? 'a' - 'A' : 0));
    }
    description.title = name + ", " + std::to_string(steps) + (first.date.Monthly() ? " monthly" : " daily") +
                        (steps == 1 ? " grid" : " grids") + " from " + first.date.Text() + " to " +
                        last.date.Text();
    // A month's grid holds the mean of its days.
    if (first.date.Monthly()) {
        description.cellMethods = "time: mean";
    }
    description.source = ValidUtf8(Trimmed(firstLine));
    if (steps > 1) {
        description.source = std::to_string(steps) + " grid files, the first with the first line \"" +
                             description.source +
                             "\"; the variables input_file and input_first_line give each time step's file "
                             "and its first line";
    }
    const std::time_t now = std::time(nullptr);
    const std::tm utc = platform::UtcTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    description.history = std::string(stamp) + ": " + ValidUtf8(commandLine);
    return description;
}

}  // namespace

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
    if (window.CellCount() == 0) {
        console.Line(ToolMessage(NoCellInBox(geometry) + "; nothing was written"));
        return {ExitStatus::Refused, false};
    }

    // The cube is made under a temporary name, which the NetCDF library opens itself, and takes the
    // output's name when complete.
    std::optional<OutputDestination> destination;
    std::string temporary;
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
        if (!writer) {
            const std::string firstLine = contents.headerLines.empty() ? "" : contents.headerLines[0];
            writer = std::make_unique<CubeWriter>(
                temporary, output, geometry, window, files.size(),
                Describe(files.front(), files.back(), files.size(), firstLine, options.commandLine));
        }
        DecodedSlice(contents, window, kCubeFill, slice);
        writer->WriteStep(i, TimeSpanOf(files[i].date), slice, ValidUtf8(files[i].path),
                          ValidUtf8(Trimmed(contents.headerLines.empty() ? "" : contents.headerLines[0])));
        return static_cast<std::int64_t>(slice.size());
    };
    steps.finish = [&] {
        writer->Close();
        destination->Complete();
    };
    steps.abandon = [] {};
    const SeriesPass pass = PassOverSeries(options, files, "cube", "cells", start, stop, console, steps);
    if (pass.interrupted) {
        if (!options.quiet) {
            console.Line(ToolMessage("interrupted: no cube written (" + Grouped(pass.filesDone) + " of " +
                                     Grouped(static_cast<std::int64_t>(files.size())) + " files read), in " +
                                     SecondsText(pass.seconds) + " s"));
        }
        return {ExitStatus::Done, true};
    }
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
