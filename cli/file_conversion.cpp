/*
 * Converts one input file into one table and words the outcome as a FileResult. ConvertOneFile
 * first asks ChooseDestination whether the output can be used, then reads the input and sends the
 * table into an OutputDestination, which it completes at the end. A StopCheck goes along with the
 * conversion and ends it by throwing StopRequested, which becomes the Interrupted outcome.
 */
#include "file_conversion.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "base/conversion_error.h"
#include "file_info.h"
#include "files/output_destination.h"
#include "input_bytes.h"
#include "output_naming.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// Notifications of one run: they only look for a stop request.
class StopCheck final : public ConversionProgress {
  public:
    explicit StopCheck(const std::atomic<bool>& stop) : stop_(stop) {}
    void Started() override { Check(); }
    void LinesLoaded(std::size_t) override { Check(); }
    void LineDone(std::size_t) override { Check(); }

  private:
    void Check() const {
        // Relaxed order is enough because the flag guards no other data; a request not yet seen at
        // one line is met at a later one.
        if (stop_.load(std::memory_order_relaxed)) {
            throw StopRequested();
        }
    }
    const std::atomic<bool>& stop_;
};

FileResult Refusal(std::string cause) {
    return {Outcome::Refused, 0, std::move(cause)};
}

}  // namespace

FileResult ConvertOneFile(const FileJob& job, const TableSettings& settings, bool force, mode_t newFileMode,
                          InputReader& reader, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>* rowsSeen) {
    const std::optional<std::string> output =
        job.output == kStandardOutput ? std::nullopt : std::optional<std::string>(job.output);
    const DestinationChoice choice = ChooseDestination(output, {job.input}, !force);
    switch (choice.refusal) {
        case DestinationRefusal::None:
            break;
        case DestinationRefusal::OutputIsInput:
            // The user never typed a derived name, so this message explains where it came from and
            // how to choose another.
            if (job.derivedOutput) {
                return Refusal(
                    "the table's name derived from the input, '" + job.output +
                    "', is the input file itself; name the table with -o FILE or put it in another "
                    "folder with -d DIR");
            }
            return Refusal("the output '" + job.output + "' is the input file itself");
        case DestinationRefusal::StandardOutputIsInput:
            return Refusal("standard output is the input file itself; name the table with -o FILE");
        case DestinationRefusal::Directory:
            return Refusal("the output '" + job.output + "' is a directory");
        case DestinationRefusal::Exists:
            return Refusal("the output file '" + job.output + "' exists; --force replaces it");
    }
    if (stop.load()) {
        return {Outcome::Interrupted, 0, {}};
    }

    StopCheck progress(stop);
    std::int64_t rows = 0;
    std::string note;
    try {
        // The view relies on the reader's memory, so the reader must not take another file until
        // the table is complete. An exception from the reading ends in the handlers below like one
        // from the conversion.
        const std::string_view input = reader.Read(job.input);
        DestinationOptions options;
        options.mode = newFileMode;
        options.replace = force;
        options.rowsSeen = rowsSeen;
        // A held table too large to hold whole goes out once the whole file has been walked into nowhere.
        options.checkWhole = [&] {
            DiscardSink nowhere;
            ConvertGridBytes(input, nowhere, settings, progress, job.input);
        };
        OutputDestination destination(choice, output.value_or(std::string()), std::move(options));
        try {
            const TableReport report =
                ConvertGridBytes(input, destination.Sink(), settings, progress, job.input);
            // Decoded quantities of a product nobody named: 0 is a quantity, though it may be a fill.
            note = report.ZeroFillHint(kToolNamingOzone);
            destination.Complete();
        } catch (...) {
            // The destination is already destroyed when the outer handlers run, so its row count
            // is taken here for them to subtract.
            rows = destination.Rows();
            throw;
        }
        rows = destination.Rows();
    } catch (const StopRequested&) {
        // StopRequested derives from std::exception, so its handler has to come first or a stop
        // would be reported as a failure. Other threads may add to the same counter, so only this
        // table's rows are taken off: of 500 seen, 120 of them from here, 380 remain.
        if (rowsSeen != nullptr) {
            rowsSeen->fetch_sub(rows);
        }
        return {Outcome::Interrupted, 0, {}};
    } catch (const std::exception& error) {
        if (rowsSeen != nullptr) {
            rowsSeen->fetch_sub(rows);
        }
        return {Outcome::Failed, 0, ToolCause(error)};
    }
    return {Outcome::Converted, rows, {}, note};
}

}  // namespace varnolt::cli
