#include "table_file.h"

#include <cerrno>
#include <cstring>

#include "conversion_error.h"
#include "tool_platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnolt::cli {

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

// Longest piece of the target's name kept in the temporary name, so that the name stays within the
// file system's limit of 255 bytes per component.
constexpr std::size_t kMaxNameInTemporary = 200;

// The number of LF bytes: every byte of a table is looked at, so this runs 16 bytes at a time where it
// can (a plain count costs as much as forming the rows).
std::int64_t CountLineEnds(const char* p, std::size_t n) {
    std::int64_t total = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n >= 16) {
        // Up to 255 blocks of 16 bytes, each byte lane counting its LFs, then the lanes summed.
        std::size_t blocks = n / 16 < 255 ? n / 16 : 255;
        n -= blocks * 16;
        __m128i counts = zero;
        for (; blocks > 0; --blocks, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lf));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        total += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; n > 0; --n, ++p) {
        total += *p == '\n' ? 1 : 0;
    }
    return total;
}

}  // namespace

DescriptorSink::DescriptorSink(int fd, std::string displayName, bool owned,
                               std::atomic<std::int64_t>* rowsSeen)
    : fd_(fd), displayName_(std::move(displayName)), owned_(owned), rowsSeen_(rowsSeen) {}

DescriptorSink::~DescriptorSink() {
    CloseQuietly();
}

void DescriptorSink::Write(const char* data, std::size_t size) {
    if (closed_) {
        throw ConversionError("cannot write output file '" + displayName_ + "': file is closed");
    }
    const std::int64_t ends = CountLineEnds(data, size);
    while (size > 0) {
        const std::ptrdiff_t done = platform::WriteSome(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ConversionError(Describe("cannot write output file", displayName_, errno));
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    const std::int64_t rowsBefore = Rows();
    lineEnds_ += ends;
    if (rowsSeen_ != nullptr) {
        rowsSeen_->fetch_add(Rows() - rowsBefore, std::memory_order_relaxed);
    }
}

void DescriptorSink::Close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (owned_ && platform::CloseFile(fd_) != 0) {
        throw ConversionError(Describe("cannot close output file", displayName_, errno));
    }
}

void DescriptorSink::CloseQuietly() noexcept {
    if (!closed_) {
        closed_ = true;
        if (owned_) {
            platform::CloseFile(fd_);
        }
    }
}

AtomicTableFile::AtomicTableFile(std::string target, mode_t mode) : target_(std::move(target)) {
    const std::size_t slash = target_.find_last_of(platform::kNameBoundaries);
    const std::string directory = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    fd_ = platform::CreateUniqueFile(directory + "." + name.substr(0, kMaxNameInTemporary) + ".", mode,
                                     temporary_);
    if (fd_ < 0) {
        throw ConversionError(Describe("cannot create output file", target_, errno));
    }
}

AtomicTableFile::~AtomicTableFile() {
    if (fd_ >= 0) {
        platform::CloseFile(fd_);
    }
    if (!committed_) {
        platform::RemoveFile(temporary_);
        platform::ForgetTemporary(temporary_);
    }
}

int AtomicTableFile::TakeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicTableFile::Commit(bool replace) {
    // Renaming over a device or a pipe would replace it with a regular file (one that became so since the
    // target was first looked at, as the callers write into one that was there from the start).
    if (replace && platform::InspectPath(target_).special) {
        throw ConversionError("the output '" + target_ +
                              "' is a device or a pipe now; it was kept, and nothing was written to it");
    }
    if (platform::MoveIntoPlace(temporary_, target_, replace) == 0) {
        committed_ = true;
        platform::ForgetTemporary(temporary_);
        return;
    }
    const int error = errno;
    if (error == EEXIST && !replace) {
        throw ConversionError("output file '" + target_ + "' appeared during the conversion; it was kept");
    }
    throw ConversionError(Describe("cannot write output file", target_, error));
}

mode_t NewFileMode() {
    return platform::NewFileMode();
}

}  // namespace varnolt::cli
