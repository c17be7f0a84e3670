#include "conversion_pass.h"

#include <cerrno>
#include <new>
#include <utility>

#include "files/input_loading.h"
#include "files/output_destination.h"
#include "files/table_file.h"
#include "table/table_conversion.h"

namespace varnolt {

namespace {

// The output of a run is its first allocation: running out of memory there is a failure like any other,
// with nothing left open or created.
template <typename Make>
auto CreateOutput(const std::string& path, Make&& make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("not enough memory to create output file '" + path + "'");
    }
}

// The notifications of the window's run, passed on; after each, the settings the walk reads take the flags
// and the decimal separator as the window left them (it changes them only inside a notification), so that
// a change applies from the next data line.
class SharedOptions final : public ConversionProgress {
  public:
    SharedOptions(TableSettings& settings, const ConversionFlags& flags, const NumberFormat& format,
                  ConversionProgress& window, bool lines)
        : settings_(settings), flags_(flags), format_(format), window_(window), lines_(lines) {}

    void Started() override {
        window_.Started();
        Take();
    }
    void LinesLoaded(std::size_t count) override {
        if (lines_) {
            window_.LinesLoaded(count);
        }
        Take();
    }
    void LineDone(std::size_t index) override {
        window_.LineDone(index);
        Take();
    }

  private:
    void Take() {
        settings_.boundsEnabled = flags_.BoundsEnabled;
        settings_.ignore999 = flags_.Ignore999;
        settings_.decimalSeparator = format_.decimalSeparator;
    }

    TableSettings& settings_;
    const ConversionFlags& flags_;
    const NumberFormat& format_;
    ConversionProgress& window_;
    const bool lines_;
};

// Started, the input loaded, then the table by the one entry. `loaded`, when given, is pointed at the input
// once it is loaded, for a check of the whole file.
template <typename Load>
void RunWithSink(OutputSink& sink, ConversionProgress& progress, Load&& load, const ConversionBounds& bounds,
                 const ConversionFlags& flags, const NumberFormat& format,
                 const std::string** loaded = nullptr) {
    TableSettings settings = WindowSettings(bounds, flags, format);
    SharedOptions shared(settings, flags, format, progress, true);
    std::string bytes;
    try {
        shared.Started();
        bytes = load();
    } catch (const std::bad_alloc&) {
        sink.CloseQuietly();
        throw OutOfMemory("not enough memory to convert the input");
    } catch (...) {
        sink.CloseQuietly();
        throw;
    }
    if (loaded != nullptr) {
        *loaded = &bytes;
    }
    ConvertGridBytes(bytes, sink, settings, shared);
}

}  // namespace

TableSettings WindowSettings(const ConversionBounds& bounds, const ConversionFlags& flags,
                             const NumberFormat& format) {
    TableSettings settings;
    settings.bounds = bounds;
    settings.boundsEnabled = flags.BoundsEnabled;
    settings.ignore999 = flags.Ignore999;
    settings.decimalSeparator = format.decimalSeparator;
    settings.longitudesFrom0To360 = format.longitudesFrom0To360;
    return settings;
}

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
    OutputDestination destination = CreateOutput(OutputFileName, [&] {
        DestinationOptions options;
        options.mode = ModeForReplacing(OutputFileName);
        options.replace = existing == ExistingOutput::Replace;
        options.waitForReader = false;
        options.countLines = false;
        // The check walks the file into nowhere, handing the window only its data lines, so that its events
        // go on being handled.
        options.checkWhole = [&] {
            TableSettings settings = WindowSettings(bounds, flags, format);
            SharedOptions shared(settings, flags, format, progress, false);
            DiscardSink nowhere;
            ConvertGridBytes(*loaded, nowhere, settings, shared);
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
