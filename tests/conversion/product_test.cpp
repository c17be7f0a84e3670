#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "code_decoder.h"
#include "grid_contents.h"
#include "grid_date.h"
#include "product.h"

namespace varnolt {
namespace {

// ---- codes and quantities

struct CodeCase {
    const char* name;
    Product product;
    const char* field;
    bool number;
    bool fill;
    const char* text;  // the quantity as the table writes it
    double value;
};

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
        EXPECT_DOUBLE_EQ(decoded.value, c.value);
    }
    // The table of the decoder gives the same entry as the rule itself.
    const CodeDecoder decoder(c.product);
    const DecodedCode& looked = decoder.Decode(c.field);
    EXPECT_EQ(looked.Text(), decoded.Text());
    EXPECT_EQ(looked.fill, decoded.fill);
    EXPECT_EQ(looked.number, decoded.number);
}

// Hand-computed from the format notes: aerosol codes are tenths, erythemal "EMM" is MM/10 x 10^E.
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
                    ASSERT_EQ(got.number, expected.number) << field;
                    ASSERT_EQ(got.fill, expected.fill) << field;
                    ASSERT_EQ(got.code, expected.code) << field;
                    ASSERT_EQ(got.Text(), expected.Text()) << field;
                    ASSERT_EQ(&decoder.Entry(decoder.IndexOf(field)), &got) << field;
                }
            }
        }
    }
}

// ---- products

struct ProductCase {
    const char* name;
    const char* firstLine;
    const char* fileName;
    Product product;
    ProductSource source;
    const char* units;
};

void PrintTo(const ProductCase& c, std::ostream* os) {
    *os << c.name;
}

class RecogniseProductTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(RecogniseProductTest, FirstLineFirstThenTheName) {
    const ProductCase& c = GetParam();
    const ProductInfo info = RecogniseProduct(c.firstLine, c.fileName);
    EXPECT_EQ(info.product, c.product);
    EXPECT_EQ(info.source, c.source);
    EXPECT_EQ(info.units, c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecogniseProductTest,
    ::testing::Values(
        ProductCase{"ep_toms_ozone", " Day: 355 Dec 21, 1997    EP/TOMS    NRT OZONE    GEN:97.356", "x.dat",
                    Product::TotalOzone, ProductSource::FirstLine, "DU"},
        ProductCase{"omi_to3", " Day: 152 Jun  1, 2007    OMI TO3    STD OZONE    GEN:07.153", "a.txt",
                    Product::TotalOzone, ProductSource::FirstLine, "DU"},
        ProductCase{"lower_case_words", " day: 1 jan 1, 1997 ozone", "", Product::TotalOzone,
                    ProductSource::FirstLine, "DU"},
        ProductCase{"aerosol", " Day: 227 Aug 15, 1993 EP/TOMS AEROSOL INDEX", "ga930815.ept",
                    Product::AerosolIndex, ProductSource::FirstLine, ""},
        ProductCase{"reflectivity", " Day: 1 Jan  1, 1997 EP/TOMS REFLECTIVITY", "", Product::Reflectivity,
                    ProductSource::FirstLine, "%"},
        ProductCase{"erythemal_exposure", " Day: 1 Jan  1, 1997 EP/TOMS Erythemal UV Exposure", "",
                    Product::ErythemalUV, ProductSource::FirstLine, "J/m²"},
        ProductCase{"erythemal_irradiance", " Day: 1 Jan  1, 1997 Erythemal UV irradiance (mW/m2/nm)", "",
                    Product::ErythemalUV, ProductSource::FirstLine, "mW/m²/nm"},
        ProductCase{"uv_as_a_word_only", " Day: 1 Jan  1, 1997 NUVO", "x.epr", Product::Reflectivity,
                    ProductSource::FileName, "%"},
        // "UV" alone is erythemal UV, but the more specific words of another product win over it.
        ProductCase{"uv_alone", " Day: 1 Jan  1, 2005 OMI UV", "", Product::ErythemalUV,
                    ProductSource::FirstLine, "J/m²"},
        ProductCase{"uv_aerosol_index", " Day: 1 Jan  1, 2005 OMI UV Aerosol Index", "x.epe",
                    Product::AerosolIndex, ProductSource::FirstLine, ""},
        ProductCase{"name_ept", "", "/data/ga930815.EPT", Product::TotalOzone, ProductSource::FileName, "DU"},
        ProductCase{"name_n7a", "", "ga930815.n7a", Product::AerosolIndex, ProductSource::FileName, ""},
        ProductCase{"name_erx", "", "C:\\data\\ga930815.erx", Product::ErythemalUV, ProductSource::FileName,
                    "J/m²"},
        ProductCase{"name_omi_ozone", "", "L3_ozone_omi_20070601.txt", Product::TotalOzone,
                    ProductSource::FileName, "DU"},
        ProductCase{"name_omi_aerosol", "", "L3_aersl_omi_20070601.txt", Product::AerosolIndex,
                    ProductSource::FileName, ""},
        ProductCase{"neither", " Day: 1 Jan  1, 1997", "grid.txt", Product::Unknown, ProductSource::Default,
                    ""}));

TEST(RecogniseProduct, AFirstLineNamingTwoProductsLeavesItUnknown) {
    for (const char* line : {" Day: 1 Jan  1, 1997 EP/TOMS OZONE AEROSOL", " Erythemal UV under ozone"}) {
        const ProductInfo info = RecogniseProduct(line, "ga970101.ept");
        EXPECT_EQ(info.product, Product::Unknown) << line;
        EXPECT_EQ(info.source, ProductSource::Conflicting) << line;
    }
    EXPECT_EQ(RecogniseProduct(" OZONE AEROSOL REFLECTIVITY", "").conflict,
              "total ozone, aerosol index and reflectivity");
}

TEST(ProductByKey, OverridesWithAnyLetterCaseAndRefusesOthers) {
    const auto ozone = ProductByKey("OZONE");
    ASSERT_TRUE(ozone);
    EXPECT_EQ(ozone->product, Product::TotalOzone);
    EXPECT_EQ(ozone->fillCode, 0);
    EXPECT_EQ(ozone->source, ProductSource::Override);
    EXPECT_EQ(ProductByKey("erythemal", " UV irradiance")->units, "mW/m²/nm");
    EXPECT_FALSE(ProductByKey("o3"));
    EXPECT_FALSE(ProductByKey(""));
}

// ---- the names of grid files

struct GridNameCase {
    const char* name;
    bool gridExtension;
    bool gridFileName;
};

void PrintTo(const GridNameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class GridFileNameTest : public ::testing::TestWithParam<GridNameCase> {};

// Recognition, the GDAL driver and the Python module all decide by these two.
TEST_P(GridFileNameTest, ByExtensionOrOmiPrefixInAnyCase) {
    const GridNameCase& c = GetParam();
    EXPECT_EQ(HasGridExtension(c.name), c.gridExtension) << c.name;
    EXPECT_EQ(IsGridFileName(c.name), c.gridFileName) << c.name;
    EXPECT_EQ(RecogniseProduct("", c.name).source == ProductSource::FileName, c.gridFileName) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, GridFileNameTest,
    ::testing::Values(GridNameCase{"ga930815.ept", true, true},
                      GridNameCase{"/data/GA930815.EPT", true, true},
                      GridNameCase{"C:\\data\\gm8201.N7r", true, true}, GridNameCase{"x.m3t", true, true},
                      GridNameCase{"x.erx", true, true},
                      GridNameCase{"L3_ozone_omi_20070601.txt", false, true},
                      GridNameCase{"/o/l3_AERSL_omi_200706.txt", false, true},
                      GridNameCase{"L3_ozone_omi20070601.txt", false, false},
                      GridNameCase{"dir/L3_ozone_omi_/x.txt", false, false},
                      GridNameCase{"grid.txt", false, false}, GridNameCase{"ga930815.ept.gz", false, false},
                      GridNameCase{"data.ept/grid", false, false}, GridNameCase{"ept", false, false},
                      GridNameCase{".ep", false, false}, GridNameCase{"", false, false}));

TEST(GridExtensions, EveryProductsExtensionsOnceInLowerCase) {
    const std::vector<std::string_view>& extensions = GridExtensions();
    EXPECT_EQ(extensions,
              (std::vector<std::string_view>{"ept", "n7t", "m3t", "epa", "n7a", "epr", "n7r", "epe", "erx"}));
}

// ---- decoders of the products

TEST(DecoderFor, OneDecoderForEachProductMadeOnce) {
    for (const ProductDescription& description : kProducts) {
        const CodeDecoder& decoder = DecoderFor(description.product);
        EXPECT_EQ(decoder.GetProduct(), description.product);
        EXPECT_EQ(decoder.FillCode(), description.fillCode);
        EXPECT_EQ(&DecoderFor(description.product), &decoder);
    }
    EXPECT_EQ(DecoderFor(Product::AerosolIndex).Decode(" -5").Text(), "-0.5");
    EXPECT_EQ(DecoderFor(Product::ErythemalUV).Decode("342").Text(), "4200");
}

// ---- dates

struct DateCase {
    const char* name;
    const char* firstLine;
    const char* fileName;
    const char* date;  // "" for none
    DateSource source;
    const char* problem = "";  // part of the problem of a date that cannot be
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class RecogniseDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(RecogniseDateTest, FromTheFirstLineElseTheName) {
    const DateCase& c = GetParam();
    const DateReading reading = RecogniseDate(c.firstLine, c.fileName);
    EXPECT_EQ(reading.date ? reading.date->Text() : std::string(), c.date);
    EXPECT_EQ(reading.source, c.source);
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
    EXPECT_EQ(reading.problem.empty(), std::string(c.problem).empty()) << reading.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RecogniseDateTest,
    ::testing::Values(
        DateCase{"day_abbreviated", " Day: 227 Aug 15, 1993    EP/TOMS", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"day_full_month", " Day: 227        August 15, 1993", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"day_single_digit", " Day: 152 Jun  1, 2007    OMI TO3", "", "2007-06-01",
                 DateSource::FirstLine},
        DateCase{"day_upper_case", " DAY: 60 FEB 29, 2000", "", "2000-02-29", DateSource::FirstLine},
        DateCase{"month", " Month: January 1982   Nimbus-7", "", "1982-01", DateSource::FirstLine},
        DateCase{"name_ga", "", "ga930815.ept", "1993-08-15", DateSource::FileName},
        DateCase{"name_ga_2000s", "", "/x/ga050101.epa", "2005-01-01", DateSource::FileName},
        DateCase{"name_gm", "", "gm8201.n7t", "1982-01", DateSource::FileName},
        DateCase{"name_omi_day", "", "L3_ozone_omi_20070601.txt", "2007-06-01", DateSource::FileName},
        DateCase{"name_omi_month", "", "L3_ozone_omi_200706.txt", "2007-06", DateSource::FileName},
        // A Meteor-3 monthly mean, by its first line or by its name.
        DateCase{"month_as_one_word", " aug93  monthly mean           Meteor-3    Version: 0.9", "m3.mon",
                 "1993-08", DateSource::FirstLine},
        DateCase{"name_month_as_one_word", " monthly mean  Meteor-3", "data/m3_aug93.mon", "1993-08",
                 DateSource::FileName},
        // Dates that cannot be, named; an impossible first line does not fall back to the name.
        DateCase{"impossible_day_no_fall_back", " Day: 60 Feb 30, 1999", "ga990301.ept", "", DateSource::None,
                 "the first line's date cannot be: 1999 has no February 30"},
        DateCase{"not_a_leap_year", " Day: 60 Feb 29, 2005", "", "", DateSource::None,
                 "2005 has no February 29"},
        DateCase{"year_0", " Day: 1 Jan 1, 0", "", "", DateSource::None,
                 "the year 0 lies outside the years 1900 to 2199"},
        DateCase{"day_400", " Day: 400 Aug 15, 1993", "", "", DateSource::None,
                 "the day of the year 400 does not exist"},
        DateCase{"no_month", " Day: 227 Smarch 15, 1993", "", "", DateSource::None, "'Smarch' is no month"},
        DateCase{"no_month_of_a_monthly_file", " Month: Smarch 1982", "", "", DateSource::None,
                 "'Smarch' is no month"},
        DateCase{"impossible_name", "", "ga991341.ept", "", DateSource::None,
                 "the file name's date cannot be: there is no month 13"},
        DateCase{"signed_numbers", " Day: -5 Jan -1, -2005", "", "", DateSource::None,
                 "the first line's date cannot be: '-5' has a sign"},
        DateCase{"signed_year_of_a_month", " Month: January +1982", "", "", DateSource::None,
                 "'+1982' has a sign"},
        DateCase{"dash_between_words_is_no_sign", " Day: 227 Aug-15-1993", "", "1993-08-15",
                 DateSource::FirstLine},
        DateCase{"neither", " EP/TOMS REFLECTIVITY", "grid.txt", "", DateSource::None}));

TEST(RecogniseDate, DayOfTheYearThatDisagreesIsKeptAndTheDateWins) {
    const DateReading reading = RecogniseDate(" Day: 300 August 15, 1993", "");
    ASSERT_TRUE(reading.date);
    EXPECT_EQ(reading.date->Text(), "1993-08-15");
    EXPECT_EQ(reading.dayOfYearDisagrees, 300);
    EXPECT_FALSE(RecogniseDate(" Day: 227 August 15, 1993", "").dayOfYearDisagrees);
    EXPECT_FALSE(RecogniseDate(" Day: 366 Dec 31, 2004", "").dayOfYearDisagrees);  // a leap year
}

TEST(RecogniseDate, TheFirstLineWinsAndTheNameThatDisagreesIsKept) {
    const DateReading reading = RecogniseDate(" Day: 227 Aug 15, 1993", "ga930816.ept");
    ASSERT_TRUE(reading.date);
    EXPECT_EQ(reading.date->Text(), "1993-08-15");
    ASSERT_TRUE(reading.nameDisagrees);
    EXPECT_EQ(reading.nameDisagrees->Text(), "1993-08-16");
    EXPECT_FALSE(RecogniseDate(" Day: 227 Aug 15, 1993", "ga930815.ept").nameDisagrees);
}

TEST(GridDate, DaysSinceTheEpochAndMonthLengths) {
    EXPECT_EQ((GridDate{1970, 1, 1}.DaysSinceEpoch()), 0);
    EXPECT_EQ((GridDate{1969, 12, 31}.DaysSinceEpoch()), -1);
    EXPECT_EQ((GridDate{1993, 8, 15}.DaysSinceEpoch()), 8627);
    EXPECT_EQ((GridDate{2000, 2, 29}.DaysSinceEpoch()), 11016);
    EXPECT_EQ((GridDate{2007, 6, 0}.DaysSinceEpoch()), 13665) << "a month counts from its first day";
    EXPECT_EQ((GridDate{2000, 2, 0}.DaysInMonth()), 29);
    EXPECT_EQ((GridDate{1900, 2, 0}.DaysInMonth()), 28);
    EXPECT_EQ((GridDate{2007, 6, 0}.Text()), "2007-06");
}

}  // namespace
}  // namespace varnolt
