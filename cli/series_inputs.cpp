#include <fstream>

#include "conversion_error.h"
#include "output_naming.h"
#include "series_run.h"
#include "tool_platform.h"

namespace varnolt::cli {

namespace {

// The first lines of a file: a grid's three header lines fit in far fewer bytes.
constexpr std::size_t kHeadBytes = 4096;

std::string ReadHead(const std::string& path) {
    if (platform::InspectPath(path).directory) {
        throw ConversionError("it is a directory");
    }
    std::ifstream in(platform::PathFromText(path), std::ios::binary);
    if (!in) {
        throw ConversionError("it cannot be opened");
    }
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) {
        throw ConversionError("it cannot be read");
    }
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

}  // namespace

std::string ToolMessage(const std::string& text) {
    return "varnolt-convert: " + text;
}

SeriesInputs ReadSeriesInputs(const CliOptions& options, SeriesGrids grids) {
    SeriesInputs inputs;
    const GridReadOptions read{options.settings.grid, options.settings.product};
    for (const std::string& path : options.inputs) {
        try {
            inputs.files.push_back(DescribeSeriesFile(ReadHead(path), path, read));
        } catch (const std::exception& error) {
            if (!inputs.error.empty()) {
                inputs.error += '\n';
            }
            inputs.error += ToolMessage("cannot use '" + path + "': " + error.what());
            inputs.status = 1;
        }
    }
    if (inputs.status != 0) {
        inputs.error += '\n';
        inputs.error += ToolMessage("nothing was written");
        return inputs;
    }
    try {
        OrderSeries(inputs.files, grids);
    } catch (const ConversionError& error) {
        inputs.error = ToolMessage(std::string(error.what()) + "; nothing was written");
        inputs.status = 2;
    }
    return inputs;
}

std::string RefuseSeriesOutput(const std::string& output, const CliOptions& options) {
    for (const std::string& input : options.inputs) {
        if (SameFile(input, output)) {
            return "the output '" + output + "' is the input file '" + input + "'";
        }
    }
    const platform::PathState existing = platform::InspectPath(output);
    if (existing.directory) {
        return "the output '" + output + "' is a directory";
    }
    if (existing.exists && !options.force) {
        return "the output file '" + output + "' exists; --force replaces it";
    }
    return {};
}

}  // namespace varnolt::cli
