#include "table/conversion_pass.h"

#include <cerrno>
#include <new>

#include "files/file_platform.h"
#include "files/input_loading.h"
#include "files/output_destination.h"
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

// The notifications of a walk that only checks the file for a held output: the data lines, so that the
// caller's events go on being handled.
class CheckProgress final : public ConversionProgress {
  public:
    explicit CheckProgress(ConversionProgress& progress) : progress_(progress) {}
    void LineDone(std::size_t index) override { progress_.LineDone(index); }

  private:
    ConversionProgress& progress_;
};

void ConvertLoaded(std::string_view bytes, PointTableWriter& writer, ConversionProgress& progress,
                   const ConversionBounds& bounds, const ConversionFlags& flags, const NumberFormat& format) {
    const GridChoice choice = ChooseGrid(bytes, GridMode::Auto);
    const TableRules plain;
    ConvertChosenGrid(bytes, TableRun{choice, bounds, flags, plain, format}, writer, progress);
}

// `loaded`, when given, is pointed at the input once it is loaded, for a check of the whole file.
template <typename Load>
void RunWithSink(OutputSink& sink, ConversionProgress& progress, Load&& load, const ConversionBounds& bounds,
                 const ConversionFlags& flags, const NumberFormat& format,
                 const std::string** loaded = nullptr) {
    PointTableWriter writer = MakeWriter(sink);
    WriteTable(writer, [&] {
        progress.Started();
        std::string bytes = load();
        if (loaded != nullptr) {
            *loaded = &bytes;
        }
        ConvertLoaded(bytes, writer, progress, bounds, flags, format);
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
    const DestinationChoice choice = CreateOutput(
        OutputFileName, [&] { return ChooseDestination(OutputFileName, {InputFileName}, false); });
    switch (choice.refusal) {
        case DestinationRefusal::None:
        case DestinationRefusal::Exists:
            break;
        case DestinationRefusal::OutputIsInput:
        case DestinationRefusal::StandardOutputIsInput:
            throw FileFailure(FileRole::Output,
                              "the output '" + OutputFileName + "' is the input file itself", EINVAL);
        case DestinationRefusal::Directory:
            throw FileFailure("create output file", OutputFileName, EISDIR);
    }
    // A new table takes the output's name only when complete, with the permissions of the file it replaces.
    // A device or a pipe gets the table once the whole file has been read without fault, if a program reads
    // the pipe (the run does not wait for one).
    const std::string* loaded = nullptr;
    CheckProgress checkProgress(progress);
    OutputDestination destination = CreateOutput(OutputFileName, [&] {
        DestinationOptions options;
        options.mode = ModeForReplacing(OutputFileName);
        options.replace = existing == ExistingOutput::Replace;
        options.waitForReader = false;
        options.countLines = false;
        options.checkWhole = [&] {
            DiscardSink nowhere;
            PointTableWriter writer = MakeWriter(nowhere);
            WriteTable(writer, [&] { ConvertLoaded(*loaded, writer, checkProgress, bounds, flags, format); });
        };
        return OutputDestination(choice, OutputFileName, std::move(options));
    });
    RunWithSink(destination.Sink(), progress, load, bounds, flags, format, &loaded);
    destination.Complete();
}

void RunConversionPass(std::string inputBytes, OutputSink& sink, const ConversionBounds& bounds,
                       const ConversionFlags& flags, const NumberFormat& format,
                       ConversionProgress& progress) {
    RunWithSink(
        sink, progress, [&] { return std::move(inputBytes); }, bounds, flags, format);
}

}  // namespace varnolt
