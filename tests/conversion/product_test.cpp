/*
 * Checks how the product of a grid is settled, which file names count as grid files and which
 * decoder a product gets. RecogniseProduct looks at the first line of the text, then at the file
 * name, and reports in the source which of them decided; ProductByKey takes the product from a key
 * instead. The name tests hold the two name predicates and RecogniseProduct to the same answer.
 * The decoder tests go through kProducts and compare each decoder with its description.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "product/product.h"
#include "table/grid_contents.h"

namespace varnolt {
namespace {

// ---- products

struct ProductCase {
    // Shown only in the test's output; it plays no part in recognition.
    const char* name;
    const char* firstLine;
    const char* fileName;
    Product product;
    // Tells a product read from the first line from one taken from the name, which the product
    // alone would not show.
    ProductSource source;
    const char* units;
};

// GoogleTest finds this through the namespace of the case type. Without it a failure would list
// the raw bytes of the struct, pointers included.
void PrintTo(const ProductCase& c, std::ostream* os) {
    *os << c.name;
}

class RecogniseProductTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(RecogniseProductTest, FirstLineFirstThenTheName) {
    const ProductCase& c = GetParam();
    // The first line comes first in the arguments as in the decision; swapping the two would still
    // compile, as both are text.
    const ProductInfo info = RecogniseProduct(c.firstLine, c.fileName);
    EXPECT_EQ(info.product, c.product);
    EXPECT_EQ(info.source, c.source);
    EXPECT_EQ(info.units, c.units);
}

// Several cases set the two sources against each other: a first line with AEROSOL INDEX wins over
// the extension ept, which alone means ozone. NUVO contains the letters UV but not as a word, so
// that case falls through to the extension epr. The word irradiance changes the units of erythemal
// UV from J/m² to mW/m²/nm. If neither source helps, the product is Unknown, the source Default
// and the units empty.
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
        // The extension ept would settle for ozone, but it must not break the tie: a conflict in
        // the first line ends the search.
        const ProductInfo info = RecogniseProduct(line, "ga970101.ept");
        EXPECT_EQ(info.product, Product::Unknown) << line;
        EXPECT_EQ(info.source, ProductSource::Conflicting) << line;
    }
    // The conflict text lists the products in words, with commas and a final \"and\", ready to
    // stand in a message.
    EXPECT_EQ(RecogniseProduct(" OZONE AEROSOL REFLECTIVITY", "").conflict,
              "total ozone, aerosol index and reflectivity");
}

TEST(ProductByKey, OverridesWithAnyLetterCaseAndRefusesOthers) {
    const auto ozone = ProductByKey("OZONE");
    // Stops the test here if the key is refused, because the next lines dereference the result.
    ASSERT_TRUE(ozone);
    EXPECT_EQ(ozone->product, Product::TotalOzone);
    EXPECT_EQ(ozone->fillCode, 0);
    EXPECT_EQ(ozone->source, ProductSource::Override);
    // The second argument plays the part of the first line: its word irradiance selects the units,
    // while the key alone fixes the product.
    EXPECT_EQ(ProductByKey("erythemal", " UV irradiance")->units, "mW/m²/nm");
    EXPECT_FALSE(ProductByKey("o3"));
    EXPECT_FALSE(ProductByKey(""));
}

// ---- the names of grid files

struct GridNameCase {
    const char* name;
    // An extension makes a name a grid file name as well, but not the other way round: the OMI
    // names end in txt and match by their prefix alone.
    bool gridExtension;
    bool gridFileName;
};

// The quotes keep the empty name visible in the output.
void PrintTo(const GridNameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class GridFileNameTest : public ::testing::TestWithParam<GridNameCase> {};

// Recognition, the GDAL driver and the Python module all decide by these two.
TEST_P(GridFileNameTest, ByExtensionOrOmiPrefixInAnyCase) {
    const GridNameCase& c = GetParam();
    EXPECT_EQ(HasGridExtension(c.name), c.gridExtension) << c.name;
    EXPECT_EQ(IsGridFileName(c.name), c.gridFileName) << c.name;
    // With an empty first line only the name can decide, so the source is FileName exactly for the
    // names that IsGridFileName accepts. A pattern added to one of the two and not to the other
    // fails here.
    EXPECT_EQ(RecogniseProduct("", c.name).source == ProductSource::FileName, c.gridFileName) << c.name;
}

// Only the last part of a path counts, so ept or an OMI prefix in a directory name does not match.
// The last extension decides, which rules out ept.gz, and ept without a point is no extension. The
// OMI prefix needs the underscore after omi.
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
    // Compares the order too: the extensions stand grouped by product and without their point.
    EXPECT_EQ(extensions,
              (std::vector<std::string_view>{"ept", "n7t", "m3t", "epa", "n7a", "epr", "n7r", "epe", "erx"}));
}

// ---- decoders of the products

TEST(DecoderFor, OneDecoderForEachProductMadeOnce) {
    for (const ProductDescription& description : kProducts) {
        const CodeDecoder& decoder = DecoderFor(description.product);
        EXPECT_EQ(decoder.GetProduct(), description.product);
        EXPECT_EQ(decoder.FillCode(), description.fillCode);
        // Compares addresses, not values: a second call must return the same decoder, not an equal
        // new one.
        EXPECT_EQ(&DecoderFor(description.product), &decoder);
    }
    // Aerosol codes count tenths, so -5 becomes -0.5; the blank in front belongs to the
    // three-character field.
    EXPECT_EQ(DecoderFor(Product::AerosolIndex).Decode(" -5").Text(), "-0.5");
    // An erythemal code is not a plain number: 342 stands for 4200, so it must go through its own
    // decoder.
    EXPECT_EQ(DecoderFor(Product::ErythemalUV).Decode("342").Text(), "4200");
}

}  // namespace
}  // namespace varnolt
