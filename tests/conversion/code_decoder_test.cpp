/*
 * Checks that three-character product codes decode to the right quantities, by two paths that have
 * to agree. DecodeField, the rule itself, is held against hand-worked cases; CodeDecoder, built
 * for one product and answering from a table, is then held against DecodeField. A sweep over the
 * decoder's alphabet repeats that comparison and adds the indices: a field's index has to lead to
 * its table entry and back to the field.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "product/code_decoder.h"
#include "product/product_table.h"

namespace varnolt {
namespace {

// One field and what it has to decode to. A fill is still a number, so the fill rows set both
// flags, while a field that is no code sets neither. Both kinds leave the text empty, and their
// value of 0 is not compared.
struct CodeCase {
    const char* name;
    Product product;
    const char* field;
    bool number;
    bool fill;
    const char* text;  // the quantity as the table writes it
    // For ErythemalUV, 342 is 42/10 x 10^3 = 4200; in " 23" the blank exponent counts as 0, which
    // gives 2.3.
    double value;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CodeCase.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(DecodeCode, GivesTheQuantityExactlyAndTheFill) {
    const CodeCase& c = GetParam();
    const DecodedCode decoded = DecodeField(c.product, c.field);
    EXPECT_EQ(decoded.number, c.number);
    EXPECT_EQ(decoded.fill, c.fill);
    EXPECT_EQ(decoded.Text(), c.text);
    if (c.number && !c.fill) {
        // Tenths such as 0.3 have no exact binary form, so a few units in the last place are
        // tolerated here; the exact digits are checked through Text().
        EXPECT_DOUBLE_EQ(decoded.value, c.value);
    }
    // The table of the decoder gives the same entry as the rule itself.
    const CodeDecoder decoder(c.product);
    // The cases include fields shorter than three characters, "23" and the empty one, which the
    // sweep below does not pass to Decode.
    const DecodedCode& looked = decoder.Decode(c.field);
    EXPECT_EQ(looked.Text(), decoded.Text());
    EXPECT_EQ(looked.fill, decoded.fill);
    EXPECT_EQ(looked.number, decoded.number);
}

// Hand-computed from the products' codes: aerosol codes are tenths, erythemal "EMM" is MM/10 x 10^E.
INSTANTIATE_TEST_SUITE_P(
    Products, DecodeCode,
    ::testing::Values(
        CodeCase{"ozone_code", Product::TotalOzone, "262", true, false, "262", 262},
        CodeCase{"ozone_fill_zero", Product::TotalOzone, "  0", true, true, "", 0},
        CodeCase{"ozone_999_is_a_value", Product::TotalOzone, "999", true, false, "999", 999},
        CodeCase{"aerosol_tenths", Product::AerosolIndex, " 12", true, false, "1.2", 1.2},
        CodeCase{"aerosol_negative", Product::AerosolIndex, " -5", true, false, "-0.5", -0.5},
        CodeCase{"aerosol_whole", Product::AerosolIndex, "-10", true, false, "-1", -1},
        CodeCase{"aerosol_zero", Product::AerosolIndex, "  0", true, false, "0", 0},
        CodeCase{"aerosol_fill", Product::AerosolIndex, "999", true, true, "", 0},
        CodeCase{"reflectivity_percent", Product::Reflectivity, " 83", true, false, "83", 83},
        CodeCase{"reflectivity_fill", Product::Reflectivity, "999", true, true, "", 0},
        CodeCase{"erythemal_thousands", Product::ErythemalUV, "342", true, false, "4200", 4200},
        CodeCase{"erythemal_tens", Product::ErythemalUV, "123", true, false, "23", 23},
        CodeCase{"erythemal_units", Product::ErythemalUV, " 23", true, false, "2.3", 2.3},
        CodeCase{"erythemal_tenths", Product::ErythemalUV, "  3", true, false, "0.3", 0.3},
        CodeCase{"erythemal_largest", Product::ErythemalUV, "998", true, false, "9800000000", 9.8e9},
        CodeCase{"erythemal_zero_mantissa", Product::ErythemalUV, "500", true, false, "0", 0},
        CodeCase{"erythemal_fill", Product::ErythemalUV, "999", true, true, "", 0},
        CodeCase{"erythemal_negative_is_no_code", Product::ErythemalUV, " -3", false, false, "", 0},
        CodeCase{"unknown_code", Product::Unknown, "  7", true, false, "7", 7},
        CodeCase{"overflow_is_no_code", Product::TotalOzone, "***", false, false, "", 0},
        CodeCase{"inner_blank_is_no_code", Product::Reflectivity, "1 2", false, false, "", 0},
        CodeCase{"blank_is_no_code", Product::AerosolIndex, "   ", false, false, "", 0},
        CodeCase{"decimal_point_is_no_code", Product::Unknown, "2.5", false, false, "", 0},
        CodeCase{"short_field_reads_right_aligned", Product::ErythemalUV, "23", true, false, "2.3", 2.3},
        CodeCase{"empty_field_is_no_code", Product::TotalOzone, "", false, false, "", 0}));

TEST(CodeDecoder, TableAgreesWithTheRuleForEveryFieldOfItsAlphabet) {
    // 13 characters in three places make 2197 fields for each product.
    const std::string alphabet = " -0123456789*";
    for (const Product product : {Product::TotalOzone, Product::AerosolIndex, Product::Reflectivity,
                                  Product::ErythemalUV, Product::Unknown}) {
        const CodeDecoder decoder(product);
        for (const char a : alphabet) {
            for (const char b : alphabet) {
                for (const char c : alphabet) {
                    const std::string field{a, b, c};
                    const DecodedCode expected = DecodeField(product, field);
                    const DecodedCode& got = decoder.Decode(field);
                    // ASSERT ends the test at the first field that disagrees, instead of reporting
                    // thousands of them.
                    ASSERT_EQ(got.number, expected.number) << field;
                    ASSERT_EQ(got.fill, expected.fill) << field;
                    ASSERT_EQ(got.code, expected.code) << field;
                    ASSERT_EQ(got.Text(), expected.Text()) << field;
                    // Comparing addresses shows that Decode hands out the table's own entry rather
                    // than a copy.
                    ASSERT_EQ(&decoder.Entry(decoder.IndexOf(field)), &got) << field;
                    // A grid kept as indices gives its fields back as they stood ("*" for any other byte).
                    ASSERT_LT(decoder.IndexOf(field), CodeDecoder::kEntries) << field;
                    // The array has no terminating NUL, so its size is passed along below. As each
                    // field comes back unchanged, no two of them share an index, even when both
                    // are no code.
                    const std::array<char, 3> back = CodeDecoder::FieldOfIndex(decoder.IndexOf(field));
                    ASSERT_EQ(std::string(back.data(), back.size()), field);
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnolt
