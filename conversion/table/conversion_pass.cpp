#include "table/conversion_pass.h"

#include <cerrno>
#include <new>

#include "files/file_platform.h"
#include "files/input_loading.h"
#include "files/table_file.h"
#include "table/grid_tables.h"
#include "table/point_table_writer.h"

namespace varnolt {

namespace {

// The output of a run and its writer are its first allocations: running out of memory there is a failure
// like any other, with nothing left open or created.
template <typename Make>
auto CreateOutput(const std::string& path, Make&& make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("not enough memory to create output file '" + path + "'");
    }
}

PointTableWriter MakeWriter(OutputSink& sink) {
    try {
        return PointTableWriter(sink);
    } catch (const std::bad_alloc&) {
        sink.CloseQuietly();
        throw OutOfMemory("not enough memory to convert the input");
    }
}

template <typename Load>
void RunWithSink(OutputSink& sink, ConversionProgress& progress, Load&& load, const ConversionBounds& bounds,
                 const ConversionFlags& flags, const NumberFormat& format) {
    PointTableWriter writer = MakeWriter(sink);
    WriteTable(writer, [&] {
        progress.Started();
        std::string bytes = load();
        const GridChoice choice = ChooseGrid(bytes, GridMode::Auto);
        const TableRules plain;
        ConvertChosenGrid(bytes, TableRun{choice, bounds, flags, plain, format}, writer, progress);
    });
}

}  // namespace

void RunConversionPass(const std::string& InputFileName, const std::string& OutputFileName,
                       const ConversionBounds& bounds, const ConversionFlags& flags,
                       const NumberFormat& format, ConversionProgress& progress, ExistingOutput existing) {
    const auto load = [&] { return ReadWholeFile(InputFileName); };
    if (OutputFileName.empty()) {
        throw FileFailure("create output file", OutputFileName, ENOENT);
    }
    // Following a link takes memory.
    const platform::PathState state =
        CreateOutput(OutputFileName, [&] { return platform::InspectPath(OutputFileName); });
    if (state.directory) {
        throw FileFailure("create output file", OutputFileName, EISDIR);
    }
    // The sink's copy of the name is made first, so that nothing is open when making it fails.
    std::string displayName = CreateOutput(OutputFileName, [&] { return OutputFileName; });
    if (state.special) {
        // Renaming over a device or a pipe would replace it with a regular file: it is written into, if a
        // program reads the pipe (the run does not wait for one).
        const int fd = platform::OpenExistingForWritingNow(OutputFileName);
        if (fd < 0) {
            throw FileFailure("open output file", OutputFileName, errno);
        }
        DescriptorSink sink(fd, std::move(displayName), true, false);
        RunWithSink(sink, progress, load, bounds, flags, format);
        return;
    }
    AtomicTableFile file = CreateOutput(
        OutputFileName, [&] { return AtomicTableFile(OutputFileName, ModeForReplacing(OutputFileName)); });
    {
        DescriptorSink sink(file.TakeDescriptor(), std::move(displayName), true, false);
        RunWithSink(sink, progress, load, bounds, flags, format);
    }
    file.Commit(existing == ExistingOutput::Replace);
}

void RunConversionPass(std::string inputBytes, OutputSink& sink, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const NumberFormat& format,
                       ConversionProgress& progress) {
    RunWithSink(
        sink, progress, [&] { return std::move(inputBytes); }, bounds, flags, format);
}

}  // namespace varnolt
