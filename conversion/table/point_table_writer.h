#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "files/output_sink.h"

namespace varnolt {

// The ID of the next row as decimal text, counted up in place so that no row converts a number. Its
// text is readable for 16 bytes (see PaddedText).
class RowId {
  public:
    int Value() const { return value_; }
    std::string_view Text() const { return {digits_, length_}; }
    void Next() {
        ++value_;
        std::size_t i = length_;
        while (i > 0 && digits_[i - 1] == '9') {
            digits_[--i] = '0';
        }
        if (i > 0) {
            ++digits_[i - 1];
        } else {
            digits_[0] = '1';
            digits_[length_++] = '0';
        }
    }

  private:
    char digits_[32] = {'1'};
    std::size_t length_ = 1;
    int value_ = 1;
};

// A text of at most 16 characters whose storage can be read for 16 bytes from its start, so that it can
// be copied with one fixed-size move.
struct PaddedText {
    const char* data;
    std::size_t size;
};

// Forms the rows of a point table and writes them, buffered, to a sink: the header
// "ID\tLon\tLat\tValue", then one row per cell, every row ended by CR LF. An error of the sink surfaces
// at the row whose write empties the buffer, or at Close.
class PointTableWriter {
  public:
    static constexpr std::string_view kHeader = "ID\tLon\tLat\tValue\r\n";
    static constexpr std::size_t kBufferSize = 1024 * 1024;

    explicit PointTableWriter(OutputSink& sink);
    // A writer whose buffer holds `bufferSize` bytes (at least kMinBufferSize). A process that converts
    // one file and exits pays for every page of fresh memory it touches, and a smaller buffer touches less.
    static constexpr std::size_t kMinBufferSize = 4 * 1024;
    PointTableWriter(OutputSink& sink, std::size_t bufferSize);
    ~PointTableWriter();
    PointTableWriter(const PointTableWriter&) = delete;
    PointTableWriter& operator=(const PointTableWriter&) = delete;

    void WriteHeader();

    // One row: ID, the formatted longitude and latitude, and the cell's field, with ".0" added when
    // `addDecimalSuffix` is set.
    void WriteRow(int id, std::string_view lonText, std::string_view latText, std::string_view field,
                  bool addDecimalSuffix) {
        char digits[12];
        const std::size_t n = FormatId(id, digits);
        WriteRow(std::string_view(digits, n), lonText, latText, field, addDecimalSuffix);
    }
    void WriteRow(std::string_view idText, std::string_view lonText, std::string_view latText,
                  std::string_view field, bool addDecimalSuffix) {
        // A row is at most 11 + 3 * kMaxFixed3Length-sized pieces; flush before it could overflow.
        if (capacity_ - used_ < kMaxRow) {
            Flush();
        }
        char* p = buffer_.get() + used_;
        p = Append(p, idText);
        *p++ = '\t';
        p = Append(p, lonText);
        *p++ = '\t';
        p = Append(p, latText);
        *p++ = '\t';
        p = Append(p, field);
        if (addDecimalSuffix) {
            *p++ = '.';
            *p++ = '0';
        }
        *p++ = '\r';
        *p++ = '\n';
        used_ = static_cast<std::size_t>(p - buffer_.get());
        ++lineEnds_;
    }

    // The same row from texts padded for fixed-size copies.
    void WriteRow(PaddedText id, PaddedText lon, PaddedText lat, std::string_view field,
                  bool addDecimalSuffix) {
        // (One test for the three texts: none is over 16 when the bits of all three together are not.)
        if ((id.size | lon.size | lat.size) > 16 || field.size() > 3) {
            WriteRow(std::string_view(id.data, id.size), std::string_view(lon.data, lon.size),
                     std::string_view(lat.data, lat.size), field, addDecimalSuffix);
            return;
        }
        MakeRoomFor(1);
        AppendShortRow(id, lon, lat, field, addDecimalSuffix);
    }

    // The hot path of a conversion, for the rows of one line of a grid whose texts are at most 16
    // characters and whose fields at most 3: MakeRoomFor(n) (n at most kMaxShortRows), then up to n
    // AppendShortRow, which test neither room nor lengths.
    static constexpr std::size_t kMaxShortRow = 64;
    static constexpr std::size_t kMaxShortRows = kMinBufferSize / kMaxShortRow;
    void MakeRoomFor(std::size_t rows) {
        if (capacity_ - used_ < rows * kMaxShortRow) {
            Flush();
        }
    }
    void AppendShortRow(PaddedText id, PaddedText lon, PaddedText lat, std::string_view field,
                        bool addDecimalSuffix) {
        char* p = AppendPaddedTexts(buffer_.get() + used_, id, lon, lat);
        switch (field.size()) {
            case 3:
                p[2] = field[2];
                [[fallthrough]];
            case 2:
                p[1] = field[1];
                [[fallthrough]];
            case 1:
                p[0] = field[0];
                break;
            default:
                break;
        }
        p += field.size();
        if (addDecimalSuffix) {
            *p++ = '.';
            *p++ = '0';
        }
        *p++ = '\r';
        *p++ = '\n';
        used_ = static_cast<std::size_t>(p - buffer_.get());
        ++lineEnds_;
    }

    // A row whose Value is a ready text (a decoded quantity, possibly empty), copied as it stands.
    void WriteRow(PaddedText id, PaddedText lon, PaddedText lat, PaddedText value) {
        if ((id.size | lon.size | lat.size | value.size) > 16) {
            WriteRow(std::string_view(id.data, id.size), std::string_view(lon.data, lon.size),
                     std::string_view(lat.data, lat.size), std::string_view(value.data, value.size), false);
            return;
        }
        char* p = BeginPaddedRow(id, lon, lat);
        std::memcpy(p, value.data, 16);
        p += value.size;
        *p++ = '\r';
        *p++ = '\n';
        used_ = static_cast<std::size_t>(p - buffer_.get());
        ++lineEnds_;
    }

    // Writes what is buffered, then closes the sink; throws on failure.
    void Close();
    // On a failed run: writes what is still buffered if the sink takes it, closes, reports nothing.
    void Abandon() noexcept;

  private:
    static constexpr std::size_t kMaxRow = 256;

    // Makes room for a row and writes its first three columns and their tabs from padded texts; returns
    // where the value goes.
    char* BeginPaddedRow(PaddedText id, PaddedText lon, PaddedText lat) {
        if (capacity_ - used_ < kMaxRow) {
            Flush();
        }
        return AppendPaddedTexts(buffer_.get() + used_, id, lon, lat);
    }

    // The first three columns of a row and their tabs, from padded texts at `p`; gives where the value goes.
    static char* AppendPaddedTexts(char* p, PaddedText id, PaddedText lon, PaddedText lat) {
        for (const PaddedText& text : {id, lon, lat}) {
            std::memcpy(p, text.data, 16);
            p += text.size;
            *p++ = '\t';
        }
        return p;
    }

    static char* Append(char* p, std::string_view text) {
        const std::size_t n = text.size() < 64 ? text.size() : 64;
        std::memcpy(p, text.data(), n);
        return p + n;
    }
    static std::size_t FormatId(int id, char* out);
    void Flush();
    // Ends the writer once: writes what is buffered, then closes the sink; `quietly` (Abandon) reports
    // nothing, else (Close) a failure of either throws, after the sink has been closed.
    void Finish(bool quietly);

    OutputSink& sink_;
    std::size_t capacity_ = kBufferSize;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t lineEnds_ = 0;  // line ends in the buffer: one per row and one for the header
    bool closed_ = false;
};

// Runs `write` (which writes a table into `writer`), then closes the writer. On any failure the writer is
// abandoned (what it holds is passed on and the sink closed, adding no error of its own) and the failure
// goes on to the caller, memory running out as a ConversionError.
template <typename Write>
void WriteTable(PointTableWriter& writer, Write&& write) {
    try {
        write();
        writer.Close();
    } catch (const std::bad_alloc&) {
        writer.Abandon();
        throw OutOfMemory("not enough memory to convert the input");
    } catch (...) {
        writer.Abandon();
        throw;
    }
}

}  // namespace varnolt
