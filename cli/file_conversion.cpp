#include "file_conversion.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "base/byte_counting.h"
#include "base/conversion_error.h"
#include "file_info.h"
#include "files/output_sink.h"
#include "files/table_file.h"
#include "input_bytes.h"
#include "output_naming.h"
#include "product/product.h"
#include "product/zero_fill.h"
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
        if (stop_.load(std::memory_order_relaxed)) {
            throw StopRequested();
        }
    }
    const std::atomic<bool>& stop_;
};

// A table bound for standard output is held in memory until the whole file has been read without
// failing, so that a damaged file writes nothing there (a table cannot be taken back from a pipe). One
// larger than kHeldTableBytes (from a grid far larger than the TOMS one) is let through once `check` has
// walked the whole file into nowhere without failing.
constexpr std::size_t kHeldTableBytes = std::size_t{64} << 20;

class HeldSink final : public OutputSink {
  public:
    HeldSink(OutputSink& out, std::function<void()> check) : out_(out), check_(std::move(check)) {}
    void Write(const char* data, std::size_t size) override {
        WriteLines(data, size, CountBytes(data, size, '\n', '\n').first);
    }
    void WriteLines(const char* data, std::size_t size, std::size_t lineEnds) override {
        if (passing_) {
            out_.WriteLines(data, size, lineEnds);
            return;
        }
        held_.append(data, size);
        heldLineEnds_ += lineEnds;
        if (held_.size() > kHeldTableBytes) {
            check_();
            Release();
            passing_ = true;
        }
    }
    void Close() override {
        Release();
        out_.Close();
    }
    void CloseQuietly() noexcept override {
        held_.clear();
        out_.CloseQuietly();
    }

  private:
    void Release() {
        out_.WriteLines(held_.data(), held_.size(), heldLineEnds_);
        held_.clear();
        held_.shrink_to_fit();
        heldLineEnds_ = 0;
    }
    OutputSink& out_;
    std::function<void()> check_;
    std::string held_;
    std::size_t heldLineEnds_ = 0;
    bool passing_ = false;
};

class NoSink final : public OutputSink {
  public:
    void Write(const char*, std::size_t) override {}
    void Close() override {}
    void CloseQuietly() noexcept override {}
};

FileResult Refusal(std::string cause) {
    return {Outcome::Refused, 0, std::move(cause)};
}

}  // namespace

FileResult ConvertOneFile(const FileJob& job, const TableSettings& settings, bool force, mode_t newFileMode,
                          InputReader& reader, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>* rowsSeen) {
    // Where the table goes: standard output, an existing device or pipe written in place (renaming over
    // it would replace the device node), or a new table put in place when complete.
    enum class Destination { StandardOutput, DeviceOrPipe, NewTable };
    Destination destination = Destination::NewTable;
    if (job.output == kStandardOutput) {
        destination = Destination::StandardOutput;
    } else {
        if (SameFile(job.input, job.output)) {
            if (job.derivedOutput) {
                return Refusal(
                    "the table's name derived from the input, '" + job.output +
                    "', is the input file itself; name the table with -o FILE or put it in another "
                    "folder with -d DIR");
            }
            return Refusal("the output '" + job.output + "' is the input file itself");
        }
        const platform::PathState existing = platform::InspectPath(job.output);
        if (existing.exists) {
            if (existing.directory) {
                return Refusal("the output '" + job.output + "' is a directory");
            }
            // A device or a pipe is written into without asking, as cp does: nothing in it is replaced.
            if (existing.special) {
                destination = Destination::DeviceOrPipe;
            } else if (!force) {
                return Refusal("the output file '" + job.output + "' exists; --force replaces it");
            }
        }
    }
    if (stop.load()) {
        return {Outcome::Interrupted, 0, {}};
    }

    StopCheck progress(stop);
    std::int64_t rows = 0;
    std::string note;
    // Decoded quantities of a product nobody named: 0 is a quantity, though it may be a fill.
    const auto addZeroNote = [&](std::string_view bytes) {
        if (settings.decode) {
            const ProductInfo product = ProductOfFile(bytes, job.input, settings.product);
            if (ProductUnnamed(product)) {
                note = ZeroFillHint(product, CountZeroCells(bytes, ChooseGrid(bytes, settings.grid)),
                                    kToolNamingOzone);
            }
        }
    };
    // The table into `into`; the rows are those `counted` took, whether the run succeeds or fails.
    const auto convertInto = [&](std::string_view bytes, OutputSink& into, const DescriptorSink& counted) {
        try {
            ConvertGridBytes(bytes, into, settings, progress, job.input);
        } catch (...) {
            rows = counted.Rows();
            throw;
        }
        rows = counted.Rows();
        addZeroNote(bytes);
    };
    try {
        const std::string_view input = reader.Read(job.input);
        switch (destination) {
            case Destination::StandardOutput: {
                DescriptorSink sink(platform::kStandardOutputFd, "standard output", false, true, rowsSeen);
                HeldSink held(sink, [&] {
                    NoSink nowhere;
                    ConvertGridBytes(input, nowhere, settings, progress, job.input);
                });
                convertInto(input, held, sink);
                break;
            }
            case Destination::DeviceOrPipe: {
                const int fd = platform::OpenExistingForWriting(job.output);
                if (fd < 0) {
                    throw FileFailure("open output file", job.output, errno);
                }
                DescriptorSink sink(fd, job.output, true, true, rowsSeen);
                convertInto(input, sink, sink);
                break;
            }
            case Destination::NewTable: {
                AtomicTableFile file(job.output, newFileMode);
                DescriptorSink sink(file.TakeDescriptor(), job.output, true, true, rowsSeen);
                convertInto(input, sink, sink);
                file.Commit(force);
                break;
            }
        }
    } catch (const StopRequested&) {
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
