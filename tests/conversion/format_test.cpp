/*
 * Checks the text that reaches the output table, from single numbers to whole rows. Coordinates
 * must carry three decimals and the chosen separator, row IDs must count from 1 as decimal
 * numbers, and the writer must join ready-made texts with tabs and CR LF. The writer tests go from
 * header and rows to Close, after which the sink must be closed even if writing failed.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <string>

#include "base/number_format.h"
#include "table/point_table_writer.h"

namespace varnolt {
namespace {

struct FormatCase {
    double value;
    char separator;
    const char* text;
};

// Keeps the listing of the cases short: the case, not the bytes of its parameter.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.text;
}

class FormatFixed3Test : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixed3Test, PatternZeroPointZeroZeroZero) {
    char out[kMaxFixed3Length];
    const FormatCase& c = GetParam();
    // The string is built from the buffer and the call's result together, so no NUL has to end the
    // number.
    EXPECT_EQ(std::string(out, FormatFixed3(c.value, c.separator, out)), c.text);
}

// -12.3456 shows rounding rather than cutting; 1e20 exceeds a 64-bit integer and needs 25
// characters of the buffer.
INSTANTIATE_TEST_SUITE_P(Values, FormatFixed3Test,
                         ::testing::Values(FormatCase{-179.375, '.', "-179.375"},
                                           FormatCase{-89.5, '.', "-89.500"}, FormatCase{0.625, '.', "0.625"},
                                           FormatCase{-0.625, '.', "-0.625"},
                                           FormatCase{179.375, ',', "179,375"},
                                           FormatCase{-89.5, ',', "-89,500"}, FormatCase{0.0, '.', "0.000"},
                                           FormatCase{210.625, '.', "210.625"},
                                           FormatCase{2070.5, '.', "2070.500"}, FormatCase{0.1, '.', "0.100"},
                                           FormatCase{-12.3456, ',', "-12,346"},
                                           FormatCase{1e20, '.', "100000000000000000000.000"}));

// Comparing before stepping pins the first ID to 1, and the range crosses the carries from 9 to 10
// up to 99999 to 100000.
TEST(RowIdTest, CountsLikeDecimalNumbers) {
    RowId id;
    for (int n = 1; n <= 123456; ++n) {
        ASSERT_EQ(id.Text(), std::to_string(n));
        ASSERT_EQ(id.Value(), n);
        id.Next();
    }
}

class FailingSink : public OutputSink {
  public:
    void Write(const char*, std::size_t) override { throw std::runtime_error("device full"); }
    void Close() override { closed = true; }
    void CloseQuietly() noexcept override { closed = true; }
    bool closed = false;
};

TEST(PointTableWriterTest, HeaderAndRowsEndWithCrLf) {
    MemorySink sink;
    PointTableWriter writer(sink);
    writer.WriteHeader();
    // The last argument decides whether ".0" is appended: "  0" becomes "  0.0", while "1.5" below
    // stays as it is.
    writer.WriteRow(1, "-179.375", "-89.500", "  0", true);
    writer.WriteRow(RowId().Text(), "0.625", "4.500", "1.5", false);
    writer.Close();
    EXPECT_TRUE(sink.closed);
    EXPECT_EQ(sink.bytes, "ID\tLon\tLat\tValue\r\n1\t-179.375\t-89.500\t  0.0\r\n1\t0.625\t4.500\t1.5\r\n");
}

TEST(PointTableWriterTest, ErrorSurfacesAtCloseAndClosesTheSink) {
    FailingSink sink;
    PointTableWriter writer(sink);
    // Stands outside EXPECT_THROW, so the failure to write has to wait for Close.
    writer.WriteHeader();
    EXPECT_THROW(writer.Close(), std::runtime_error);
    EXPECT_TRUE(sink.closed);
}

}  // namespace
}  // namespace varnolt
