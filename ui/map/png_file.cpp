/*
 * Turns a picture into the bytes of an 8-bit RGB PNG and puts them on disk. PngBytes drives the
 * work: it filters the rows, compresses them behind a two-byte zlib header, adds the Adler-32 of
 * the filtered bytes and wraps the result in chunks that each end in a CRC. The output is appended
 * to strings in file order, so the steps cannot change places. WritePngFile makes all the bytes
 * before it opens anything, so an empty picture is refused without a file being touched.
 */
#include "png_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "base/conversion_error.h"
#include "files/file_platform.h"
#include "files/table_file.h"

namespace varnolt::map {

namespace {

// ---- the checks of PNG chunks and zlib streams

const std::array<std::uint32_t, 256>& CrcTable() {
    // Built on the first call and shared by later ones; C++ makes the initialisation of a local
    // static happen once even with several threads.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                // The CRC runs over bits lowest first, so the polynomial is the bit-reversed one
                // and the shift goes right.
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const std::array<std::uint32_t, 256>& table = CrcTable();
    // The complement here and at the return cancel out between calls: passing 0 starts a new CRC,
    // and passing an earlier result carries it on over further bytes.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
    constexpr std::uint32_t kBase = 65521;
    // 5552 bytes is the most that can be summed before the sums could pass 32 bits.
    constexpr std::size_t kStretch = 5552;
    // Starting at 1 rather than 0 makes the sum depend on the length even when the bytes are
    // zeros. The single byte 97 gives a = 98 and b = 98, so 0x00620062.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = std::min(data.size(), at + kStretch);
        for (; at < end; ++at) {
            a += data[at];
            b += a;
        }
        // Reducing once a stretch instead of once a byte saves most of the divisions, and leaves
        // both sums below 65521, so that each fits its half of the result.
        a %= kBase;
        b %= kBase;
    }
    return b << 16 | a;
}

// ---- deflate with the fixed Huffman codes

// Bits into bytes, the first bit in the lowest place of its byte, as deflate packs them.
class BitWriter {
  public:
    explicit BitWriter(std::string& out) : m_out(out) {}

    // The lowest `count` bits of `bits`, the lowest first (lengths and extra bits).
    void Bits(std::uint32_t bits, int count) {
        // Fewer than 8 bits wait in the buffer between calls, so the new ones always fit. They are
        // not masked: a bit set above `count` would spill into whatever is written next.
        m_buffer |= static_cast<std::uint64_t>(bits) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.push_back(static_cast<char>(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    // A Huffman code of `count` bits, its highest bit first.
    void Code(std::uint32_t code, int count) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) {
            // Bits() sends the lowest bit first, so the code is turned round beforehand: the 8-bit
            // code 00110000 becomes 00001100.
            reversed = reversed << 1 | (code >> i & 1);
        }
        Bits(reversed, count);
    }
    // Fills the last byte up with zero bits. It belongs after the last code only, since padding in
    // the middle would be read as data.
    void Flush() {
        if (m_count > 0) {
            m_out.push_back(static_cast<char>(m_buffer & 0xFF));
        }
        m_buffer = 0;
        m_count = 0;
    }

  private:
    std::string& m_out;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};

// The fixed code of a literal or length symbol (0 to 287).
void LiteralOrLength(BitWriter& bits, int symbol) {
    // The four ranges have code lengths of 8, 9, 7 and 8 bits, each counting up from its own first
    // code. Symbol 65 is sent as 0x30 + 65 = 0x71 in 8 bits, and symbol 256 as seven zero bits.
    if (symbol < 144) {
        bits.Code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        bits.Code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        bits.Code(symbol - 256, 7);
    } else {
        bits.Code(0xC0 + symbol - 280, 8);
    }
}

// In these pairs of tables a code stands for its base plus the value of its extra bits. The bases
// must stay in rising order, because Match() finds the code by binary search. Length 258 has a
// code of its own without extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// The farthest distance the tables can express: the last base, 24577, plus 13 extra bits, at most
// 8191, makes 32768.
constexpr int kWindow = 32768;
constexpr int kHashBits = 15;
// Bounds the time spent on repetitive data, where one chain can hold thousands of places; a higher
// limit may find longer matches but runs slower.
constexpr int kChainLimit = 32;

// upper_bound finds the first base above the value, so the code is the one before it. Length 20
// falls in code 12 (base 19): symbol 269 and a remainder of 1 in 2 bits. Distance 100 falls in
// code 13 (base 97): remainder 3 in 5 bits. A length below 3 or a distance below 1 would give the
// index -1.
void Match(BitWriter& bits, int length, int distance) {
    const int lengthCode = static_cast<int>(std::upper_bound(kLengthBase.begin(), kLengthBase.end(), length) -
                                            kLengthBase.begin()) -
                           1;
    LiteralOrLength(bits, 257 + lengthCode);
    bits.Bits(static_cast<std::uint32_t>(length - kLengthBase[lengthCode]), kLengthExtra[lengthCode]);
    const int distanceCode =
        static_cast<int>(std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance) -
                         kDistanceBase.begin()) -
        1;
    bits.Code(static_cast<std::uint32_t>(distanceCode), 5);
    bits.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[distanceCode]),
              kDistanceExtra[distanceCode]);
}

// One final block of fixed codes over the whole of `data`: each place takes the longest earlier match
// within the window that a short chain of places with the same three bytes finds, or its literal.
void Deflate(const std::vector<std::uint8_t>& data, std::string& out) {
    BitWriter bits(out);
    bits.Bits(1, 1);  // the final block
    bits.Bits(1, 2);  // fixed Huffman codes
    const int size = static_cast<int>(data.size());
    // `head` holds the latest place for each hash and `previous` the place before it with the same
    // hash, so following them goes from near to far. `previous` is a ring of one window, its slots
    // reused by later places; -1 ends a chain.
    std::vector<int> head(std::size_t{1} << kHashBits, -1);
    std::vector<int> previous(kWindow, -1);
    const auto hashAt = [&](int at) {
        const std::uint32_t three = static_cast<std::uint32_t>(data[at]) << 16 |
                                    static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at + 2];
        // Keeps the top 15 bits of the product, which all three bytes affect. Different bytes may
        // share a hash; that costs only time, since the search compares the bytes themselves. The
        // callers make sure that three bytes remain at `at`.
        return static_cast<std::size_t>((three * 2654435761u) >> (32 - kHashBits));
    };
    const auto insert = [&](int at) {
        if (at + kMinMatch <= size) {
            const std::size_t hash = hashAt(at);
            previous[static_cast<std::size_t>(at % kWindow)] = head[hash];
            head[hash] = at;
        }
    };
    int at = 0;
    while (at < size) {
        int bestLength = 0;
        int bestDistance = 0;
        if (at + kMinMatch <= size) {
            const int longest = std::min(kMaxMatch, size - at);
            int candidate = head[hashAt(at)];
            for (int chain = 0; candidate >= 0 && at - candidate <= kWindow && chain < kChainLimit; ++chain) {
                int length = 0;
                // The match may run past `at` into the bytes it is itself describing, which
                // deflate allows because a decoder copies byte by byte. 300 equal bytes become one
                // literal, then lengths 258 and 41, both at distance 1.
                while (length < longest && data[candidate + length] == data[at + length]) {
                    ++length;
                }
                // Only a longer match replaces the best one. The chain starts with the nearest
                // place, so of equal lengths the shortest distance wins, and that never needs more
                // extra bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - candidate;
                    if (length == longest) {
                        break;
                    }
                }
                const int next = previous[static_cast<std::size_t>(candidate % kWindow)];
                if (next >= candidate) {
                    break;  // the slot was taken by a later place: the chain ends here
                }
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            Match(bits, bestLength, bestDistance);
            // Places inside the match are entered too, so that later matches can begin there. They
            // go in after the search, otherwise a place would find itself.
            for (int i = 0; i < bestLength; ++i) {
                insert(at + i);
            }
            at += bestLength;
        } else {
            LiteralOrLength(bits, data[static_cast<std::size_t>(at)]);
            insert(at);
            ++at;
        }
    }
    LiteralOrLength(bits, 256);  // the end of the block
    bits.Flush();
}

// ---- PNG

void Put32(std::string& out, std::uint32_t value) {
    // PNG and the zlib check both store numbers with the highest byte first, unlike the bits of
    // deflate.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

// The length counts the data alone, while the CRC covers the type and the data; hence `start` is
// taken after the length is written. Empty data is valid and gives a chunk of 12 bytes.
void Chunk(std::string& out, const char type[4], const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    Put32(out, Crc32(reinterpret_cast<const std::uint8_t*>(out.data() + start), out.size() - start, 0));
}

// Picks the neighbour closest to left + up - upLeft. With 50, 60 and 50 the estimate is 60, so up
// is taken. The order for ties (left, up, upLeft) is fixed by PNG: a decoder repeats the choice
// and would restore other bytes if it differed.
int Paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return left;
    }
    return toUp <= toUpLeft ? up : upLeft;
}

// The image's rows as PNG filters them before compression: each row its filter's byte and its bytes, with
// the filter (none, sub, up or Paeth) whose bytes, taken as signed, add up to the least.
std::vector<std::uint8_t> FilteredRows(const MapImage& image) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> rows;
    rows.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    // PNG treats the row above the first as zeros, so the first row needs no case of its own.
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::vector<std::uint8_t> row(rowBytes);
    std::array<std::vector<std::uint8_t>, 4> candidates;
    for (std::vector<std::uint8_t>& candidate : candidates) {
        candidate.resize(rowBytes);
    }
    // The numbers PNG gives the filters, written before each row. They differ from the index into
    // `candidates`: Paeth is 4 here but has index 3.
    constexpr std::array<std::uint8_t, 4> kFilters = {0, 1, 2, 4};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba colour = image.ColourAt(x, y);
            row[static_cast<std::size_t>(x) * 3] = colour.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = colour.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = colour.b;
        }
        std::size_t best = 0;
        long bestSum = -1;
        for (std::size_t f = 0; f < kFilters.size(); ++f) {
            long sum = 0;
            for (std::size_t i = 0; i < rowBytes; ++i) {
                // Three bytes back is the same colour channel of the pixel to the left; the first
                // pixel has zeros there. Predictions use the unfiltered bytes, which a decoder has
                // already restored at that point.
                const int left = i >= 3 ? row[i - 3] : 0;
                const int upLeft = i >= 3 ? above[i - 3] : 0;
                int predicted = 0;
                switch (kFilters[f]) {
                    case 1:
                        predicted = left;
                        break;
                    case 2:
                        predicted = above[i];
                        break;
                    case 4:
                        predicted = Paeth(left, above[i], upLeft);
                        break;
                    default:
                        break;
                }
                // The difference wraps modulo 256, and a decoder's addition wraps back. 5 - 10 is
                // stored as 251 and counts as 5 in the sum, being a small step down.
                const auto filtered = static_cast<std::uint8_t>(row[i] - predicted);
                candidates[f][i] = filtered;
                sum += filtered < 128 ? filtered : 256 - filtered;
            }
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                best = f;
            }
        }
        rows.push_back(kFilters[best]);
        rows.insert(rows.end(), candidates[best].begin(), candidates[best].end());
        // The unfiltered row becomes the one above. The old buffer comes back as `row`, and the
        // next pass overwrites all of it.
        above.swap(row);
    }
    return rows;
}

}  // namespace

std::string PngBytes(const MapImage& image) {
    if (image.Empty()) {
        throw std::invalid_argument("a PNG file needs a picture of one pixel at least");
    }
    // The length is given here and for the header below because a string made from a bare literal
    // ends at its first zero byte, which would cut the header short.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, the five filters, no interlace
    Chunk(png, "IHDR", header);
    const std::vector<std::uint8_t> rows = FilteredRows(image);
    std::string stream("\x78\x01", 2);  // deflate in a 32 KiB window, no dictionary
    Deflate(rows, stream);
    // Taken over the filtered rows before compression, since a reader checks what it has unpacked.
    Put32(stream, Adler32(rows));
    Chunk(png, "IDAT", stream);
    Chunk(png, "IEND", std::string());
    return png;
}

void WritePngFile(const std::string& path, const MapImage& image) {
    const std::string bytes = PngBytes(image);
    AtomicTableFile file(path, ModeForReplacing(path));
    const int fd = file.TakeDescriptor();
    const bool written = platform::WriteFully(fd, bytes.data(), bytes.size());
    // Saved at once, because closing the file may change errno.
    const int writeError = errno;
    // The descriptor is closed even after a failed write. A close that fails counts as a failure
    // too, as some errors are reported only then; if both fail, the write's error is the one
    // named.
    if (platform::CloseFile(fd) != 0 || !written) {
        throw FileFailure("write output file", path, written ? errno : writeError);
    }
    file.Commit(true);
}

}  // namespace varnolt::map
