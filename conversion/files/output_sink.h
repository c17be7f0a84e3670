#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnolt {

// Where the bytes of a point table go. Write and Close throw ConversionError on failure.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
    // The same, for bytes known to hold `lineEnds` line ends (a table writer counts its rows as it forms
    // them, so that a sink that counts lines need not look at every byte).
    virtual void WriteLines(const char* data, std::size_t size, std::size_t lineEnds) {
        (void)lineEnds;
        Write(data, size);
    }
    virtual void Close() = 0;
    // Closes without reporting anything; used on the way out of a failed run.
    virtual void CloseQuietly() noexcept = 0;
};

// An OutputSink over an open file descriptor, written with plain system calls. Messages name
// `displayName`. With `owned`, Close closes the descriptor and reports a failure to do so. With
// `countLines`, the line ends that pass are counted (one per row, the header's included: a value field
// never holds one), and `rowsSeen`, when given, is advanced by the data rows as they go out, for a
// progress display.
class DescriptorSink : public OutputSink {
  public:
    DescriptorSink(int fd, std::string displayName, bool owned, bool countLines = true,
                   std::atomic<std::int64_t>* rowsSeen = nullptr);
    ~DescriptorSink() override;
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;

    void Write(const char* data, std::size_t size) override;
    void WriteLines(const char* data, std::size_t size, std::size_t lineEnds) override;
    void Close() override;
    void CloseQuietly() noexcept override;

    int Descriptor() const { return fd_; }
    const std::string& Name() const { return displayName_; }
    std::int64_t LineEnds() const { return lineEnds_; }
    // Data rows passed on: the line ends after the first.
    std::int64_t Rows() const { return lineEnds_ > 0 ? lineEnds_ - 1 : 0; }

  private:
    int fd_;
    std::string displayName_;
    bool owned_;
    bool countLines_;
    std::atomic<std::int64_t>* rowsSeen_;
    std::int64_t lineEnds_ = 0;
    bool closed_ = false;
};

// A file created (or emptied) when constructed, at `path`.
class FileSink final : public DescriptorSink {
  public:
    explicit FileSink(const std::string& path);
};

// Collects the bytes in memory.
class MemorySink final : public OutputSink {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    void Close() override { closed = true; }
    void CloseQuietly() noexcept override { closed = true; }

    std::string bytes;
    bool closed = false;
};

}  // namespace varnolt
