/*
 * Decides where an output may go, then opens it and carries its bytes there. ChooseDestination
 * yields a kind or a refusal, and the OutputDestination constructor turns the kind into a chain: a
 * DescriptorSink at the end and, for standard output or an in-place target other than the null
 * device, a HeldSink in front that delays the bytes. A new file needs no HeldSink, since its
 * temporary name keeps it apart until Complete closes the sink and commits it.
 */
#include "files/output_destination.h"

#include <cerrno>
#include <utility>

#include "base/byte_counting.h"
#include "base/conversion_error.h"
#include "files/file_naming.h"
#include "files/file_platform.h"

namespace varnolt {

DestinationChoice ChooseDestination(const std::optional<std::string>& output,
                                    const std::vector<std::string>& inputs, bool refuseExisting) {
    DestinationChoice choice;
    if (!output) {
        choice.kind = DestinationKind::StandardOutput;
        for (const std::string& input : inputs) {
            if (platform::DescriptorIsFile(platform::kStandardOutputFd, input)) {
                choice.refusal = DestinationRefusal::StandardOutputIsInput;
                choice.input = input;
                break;
            }
        }
        return choice;
    }
    for (const std::string& input : inputs) {
        if (SameFile(input, *output)) {
            choice.refusal = DestinationRefusal::OutputIsInput;
            choice.input = input;
            return choice;
        }
    }
    const platform::PathState existing = platform::InspectPath(*output);
    if (existing.directory) {
        choice.refusal = DestinationRefusal::Directory;
    } else if (existing.special) {
        // Tested before `exists`, so with refuseExisting a pipe that is there gets InPlace and no
        // refusal, while a regular file falls through to Exists.
        choice.kind = DestinationKind::InPlace;
    } else if (existing.exists && refuseExisting) {
        choice.refusal = DestinationRefusal::Exists;
    }
    return choice;
}

// Holds what is written in memory until Close, when the whole output is known to be good. Past the
// options' heldBytes, the check walks the rest of the input first; then what is held goes out and the
// rest passes as it comes. A device or pipe reached through an open file of the process may be a regular
// file: it is emptied only when the first byte goes out.
class OutputDestination::HeldSink final : public OutputSink {
  public:
    HeldSink(DescriptorSink& out, bool emptyFirst, const DestinationOptions& options)
        : out_(out), emptyFirst_(emptyFirst), options_(options) {}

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
        // Strictly more than heldBytes: with a limit of 100, a total of 100 stays held and 101
        // starts the check. The order matters, because a throw from checkWhole leaves the target
        // untouched, with the bytes still held.
        if (held_.size() > options_.heldBytes && options_.checkWhole) {
            options_.checkWhole();
            Release();
            passing_ = true;
        }
    }
    void Close() override {
        if (closed_) {
            return;
        }
        // Runs even when nothing was written or the bytes already pass through, so an empty output
        // still empties an in-place regular file.
        Release();
        closed_ = true;
        out_.Close();
    }
    void CloseQuietly() noexcept override {
        closed_ = true;
        held_.clear();
        out_.CloseQuietly();
    }

  private:
    void Release() {
        if (emptyFirst_) {
            // Cleared at the first release, because Close calls Release again after bytes have
            // passed through, and emptying then would wipe them.
            emptyFirst_ = false;
            if (platform::EmptyIfRegular(out_.Descriptor()) != 0) {
                throw FileFailure("write output file", out_.Name(), errno);
            }
        }
        out_.WriteLines(held_.data(), held_.size(), heldLineEnds_);
        held_.clear();
        // Gives the buffer back, since a run that now passes bytes through would otherwise keep it
        // to the end.
        held_.shrink_to_fit();
        heldLineEnds_ = 0;
    }

    DescriptorSink& out_;
    bool emptyFirst_;
    // Refers to the options_ member of the OutputDestination, which is declared before held_ and
    // so outlives this sink.
    const DestinationOptions& options_;
    std::string held_;
    std::size_t heldLineEnds_ = 0;
    bool passing_ = false;
    bool closed_ = false;
};

namespace {

// A sink over `fd`, which it owns from here on even when making it fails.
std::unique_ptr<DescriptorSink> OwnedSink(int fd, const std::string& name,
                                          const DestinationOptions& options) {
    try {
        return std::make_unique<DescriptorSink>(fd, name, true, options.countLines, options.rowsSeen);
    } catch (...) {
        // The descriptor has no other owner if the allocation or the copy of the name throws.
        platform::CloseFile(fd);
        throw;
    }
}

}  // namespace

OutputDestination::OutputDestination(const DestinationChoice& choice, const std::string& path,
                                     DestinationOptions options)
    : kind_(choice.kind), options_(std::move(options)) {
    switch (kind_) {
        case DestinationKind::StandardOutput:
            out_ = std::make_unique<DescriptorSink>(platform::kStandardOutputFd, "standard output", false,
                                                    options_.countLines, options_.rowsSeen);
            if (!platform::IsNullDevice(platform::kStandardOutputFd)) {
                // With emptyFirst false, a regular file behind standard output is not emptied
                // here.
                held_ = std::make_unique<HeldSink>(*out_, false, options_);
            }
            break;
        case DestinationKind::InPlace: {
            const int fd = options_.waitForReader ? platform::OpenExistingForWriting(path)
                                                  : platform::OpenExistingForWritingNow(path);
            if (fd < 0) {
                throw FileFailure("open output file", path, errno);
            }
            // Owned by out_ before the HeldSink is made: if that throws, the destructor body does
            // not run, but the members already built are destroyed, which closes fd.
            out_ = OwnedSink(fd, path, options_);
            if (!platform::IsNullDevice(fd)) {
                held_ = std::make_unique<HeldSink>(*out_, true, options_);
            }
            break;
        }
        case DestinationKind::NewFile:
            file_.emplace(path, options_.mode);
            // TakeDescriptor leaves file_ without the descriptor, so out_ alone closes it; file_
            // still removes the temporary file if this throws.
            out_ = OwnedSink(file_->TakeDescriptor(), path, options_);
            break;
    }
}

// Members go in reverse order: held_, then out_, which closes the descriptor, then file_, which
// removes an uncommitted temporary file.
OutputDestination::~OutputDestination() {
    if (held_) {
        held_->CloseQuietly();
    }
}

OutputSink& OutputDestination::Sink() {
    if (held_) {
        return *held_;
    }
    return *out_;
}

std::int64_t OutputDestination::Rows() const {
    return out_->Rows();
}

const std::string& OutputDestination::WriteByName() {
    // Marks the sink closed, so the Close in Complete does nothing and the commit follows
    // directly.
    out_->Close();
    return file_->TemporaryPath();
}

void OutputDestination::Complete() {
    // Comes before Commit, which needs the descriptor closed; a failed last write or close throws
    // here and the target name stays as it was.
    Sink().Close();
    if (file_) {
        file_->Commit(options_.replace);
    }
}

}  // namespace varnolt
