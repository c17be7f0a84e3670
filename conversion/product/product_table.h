#pragma once

// Everything the program knows of each product, in one table: how a file is recognised as it, how its
// codes become quantities, and what the writers call the quantity. Recognition, decoding, the GDAL driver,
// the NetCDF cube, --help and --info all read it.

#include <array>
#include <cstddef>
#include <string_view>

namespace varnolt {

// What the 3-character codes of a grid file stand for.
enum class Product { TotalOzone, AerosolIndex, Reflectivity, ErythemalUV, Unknown };

// How a product's codes become its quantity.
enum class DecodingRule {
    Linear,          // the code x 10^scale
    PowerOfTenCode,  // three digits "EMM": the mantissa MM in tenths x 10^E; no sign
};

// A word of a file's first line that names a product or a variant, matched in any letter case: anywhere
// in the line, or only where no letter or digit touches it. A weak word names the product only when no
// other product's word stands in the line ("UV" of "UV Aerosol Index", an aerosol file).
struct NamingWord {
    std::string_view text;  // as the help shows it; empty for none
    bool wholeWord = false;
    bool weak = false;
};

// A product's quantity as the writers name it.
struct Quantity {
    std::string_view units;         // as people write them: "DU", "%", "J/m²"; empty for none
    std::string_view udunits;       // in UDUNITS spelling, for NetCDF and GDAL: "DU", "percent", "1"
    std::string_view variableName;  // the NetCDF variable
    std::string_view longName;      // a description, for long_name and band descriptions
    std::string_view standardName;  // the CF standard name; empty where CF has none
};

struct ProductDescription {
    Product product;
    std::string_view key;   // what --product and the GDAL open option PRODUCT take
    std::string_view name;  // in sentences: "total ozone"
    // The words of a first line that name the product; a line that names two products names none.
    std::array<NamingWord, 2> firstLineWords;
    // File names that tell the product when the first line does not: extensions (lower case, no dot; a
    // name matches in any letter case), and the beginning of the OMI files' names.
    std::array<std::string_view, 3> extensions;
    std::string_view namePrefix;
    int fillCode;  // the code of a cell without a measurement
    DecodingRule rule;
    int scale;                     // the power of ten of a linear rule
    std::string_view ruleText;     // the rule for the help: "code / 10"
    std::string_view ruleExample;  // one code and its quantity: "\" -5\" is -0.5"
    Quantity quantity;
    // A variant named by its own first-line words (erythemal UV: irradiance rather than daily exposure).
    std::array<NamingWord, 2> variantWords;
    Quantity variant;
    // The colour tables (data/colours/, installed for gdaldem color-relief; the windows' maps draw with
    // them): the quantity's, and the variant's; empty for none.
    std::string_view colourTable;
    std::string_view variantColourTable;
};

// In the order --help lists them; the last is the product of a file that names none.
inline constexpr std::array<ProductDescription, 5> kProducts{{
    {.product = Product::TotalOzone,
     .key = "ozone",
     .name = "total ozone",
     .firstLineWords = {{{"OZONE", false}, {"TO3", true}}},
     .extensions = {"ept", "n7t", "m3t"},
     .namePrefix = "L3_ozone_omi_",
     .fillCode = 0,
     .rule = DecodingRule::Linear,
     .scale = 0,
     .ruleText = "the code",
     .ruleExample = "",
     .quantity = {.units = "DU",
                  .udunits = "DU",
                  .variableName = "total_ozone",
                  .longName = "total column ozone",
                  .standardName = "atmosphere_mole_content_of_ozone"},
     .variantWords = {},
     .variant = {},
     .colourTable = "ozone.txt",
     .variantColourTable = ""},
    {.product = Product::AerosolIndex,
     .key = "aerosol",
     .name = "aerosol index",
     .firstLineWords = {{{"AEROSOL", false}, {}}},
     .extensions = {"epa", "n7a", ""},
     .namePrefix = "L3_aersl_omi_",
     .fillCode = 999,
     .rule = DecodingRule::Linear,
     .scale = -1,
     .ruleText = "code / 10",
     .ruleExample = "\" -5\" is -0.5",
     .quantity = {.units = "",
                  .udunits = "1",
                  .variableName = "aerosol_index",
                  .longName = "aerosol index",
                  .standardName = ""},
     .variantWords = {},
     .variant = {},
     .colourTable = "aerosol.txt",
     .variantColourTable = ""},
    {.product = Product::Reflectivity,
     .key = "reflectivity",
     .name = "reflectivity",
     .firstLineWords = {{{"REFLECTIVITY", false}, {}}},
     .extensions = {"epr", "n7r", ""},
     .namePrefix = "",
     .fillCode = 999,
     .rule = DecodingRule::Linear,
     .scale = 0,
     .ruleText = "the code",
     .ruleExample = "",
     .quantity = {.units = "%",
                  .udunits = "percent",
                  .variableName = "reflectivity",
                  .longName = "effective surface reflectivity",
                  .standardName = ""},
     .variantWords = {},
     .variant = {},
     .colourTable = "reflectivity.txt",
     .variantColourTable = ""},
    {.product = Product::ErythemalUV,
     .key = "erythemal",
     .name = "erythemal UV",
     .firstLineWords = {{{"Erythemal", false}, {"UV", true, true}}},
     .extensions = {"epe", "erx", ""},
     .namePrefix = "",
     .fillCode = 999,
     .rule = DecodingRule::PowerOfTenCode,
     .scale = 0,
     .ruleText = "EMM: MM/10 x 10^E",
     .ruleExample = "\"342\" is 4200",
     .quantity = {.units = "J/m²",
                  .udunits = "J m-2",
                  .variableName = "erythemal_exposure",
                  .longName = "erythemally weighted daily UV exposure",
                  .standardName = ""},
     .variantWords = {{{"irradiance", false}, {"mW", true}}},
     .variant = {.units = "mW/m²/nm",
                 .udunits = "mW m-2 nm-1",
                 .variableName = "erythemal_irradiance",
                 .longName = "erythemally weighted UV irradiance",
                 .standardName = ""},
     .colourTable = "erythemal.txt",
     .variantColourTable = "erythemal_irradiance.txt"},
    {.product = Product::Unknown,
     .key = "unknown",
     .name = "unknown",
     .firstLineWords = {},
     .extensions = {},
     .namePrefix = "",
     .fillCode = 999,
     .rule = DecodingRule::Linear,
     .scale = 0,
     .ruleText = "the code",
     .ruleExample = "",
     .quantity =
         {.units = "", .udunits = "1", .variableName = "value", .longName = "grid value", .standardName = ""},
     .variantWords = {},
     .variant = {},
     .colourTable = "",
     .variantColourTable = ""},
}};

constexpr bool InEnumOrder() {
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        if (static_cast<std::size_t>(kProducts[i].product) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InEnumOrder() && kProducts.back().product == Product::Unknown);

// The description of a product.
constexpr const ProductDescription& DescriptionOf(Product product) {
    return kProducts[static_cast<std::size_t>(product)];
}

}  // namespace varnolt
