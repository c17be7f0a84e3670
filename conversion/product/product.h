#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "product/code_decoder.h"
#include "product/product_table.h"

namespace varnolt {

// How the product of a file was found. Conflicting: the first line names more than one product, so that
// the product is unknown (the file name is not asked).
enum class ProductSource { FirstLine, FileName, Override, Default, Conflicting };

// The product of one file: its row of the product table, and the variant its first line names.
struct ProductInfo {
    Product product = Product::Unknown;
    ProductSource source = ProductSource::Default;
    // The quantity's units as people write them and in UDUNITS spelling, and the fill code (the table's).
    std::string_view units = DescriptionOf(Product::Unknown).quantity.units;
    std::string_view udunits = DescriptionOf(Product::Unknown).quantity.udunits;
    int fillCode = DescriptionOf(Product::Unknown).fillCode;
    bool irradiance = false;  // erythemal UV only: irradiance (mW/m²/nm) rather than daily exposure (J/m²)
    // When Conflicting: the products the first line names, "total ozone and aerosol index".
    std::string conflict;

    const ProductDescription& Description() const { return DescriptionOf(product); }
    // The quantity of the file: the product's, or its variant's when the first line names that.
    const Quantity& GetQuantity() const {
        return irradiance ? Description().variant : Description().quantity;
    }
    // "total ozone", "aerosol index", "reflectivity", "erythemal UV", "unknown".
    std::string_view Name() const { return Description().name; }
    // The name --product takes: "ozone", "aerosol", "reflectivity", "erythemal", "unknown".
    std::string_view Key() const { return Description().key; }
    // A description of the quantity, for metadata: "total column ozone".
    std::string LongName() const { return std::string(GetQuantity().longName); }
    // "first line", "file name", the front end's choice of the product ("--product"), "neither the first
    // line nor the file name", "first line, which names more than one product".
    std::string_view SourceText(const FrontEndTerms& terms) const;
};

// The product of a file: the words of its first line (any letter case) decide, the file name's extension
// or prefix when the first line names none; a first line that names more than one leaves it unknown.
// `fileName` may be a whole path.
ProductInfo RecogniseProduct(std::string_view firstLine, std::string_view fileName);

// The product that --product NAME asks for (a Key(), any letter case); the units of an erythemal product
// still follow the first line. Nothing when NAME is not a product.
std::optional<ProductInfo> ProductByKey(std::string_view key, std::string_view firstLine = {});

// The extensions of grid files (lower case, no dot): every product's, in the order of the product table.
const std::vector<std::string_view>& GridExtensions();
// Whether the last component of `fileName` (a whole path too) ends in "." and one of GridExtensions(), in
// any letter case.
bool HasGridExtension(std::string_view fileName);
// Whether a file's name tells the product of a grid file: one of GridExtensions(), or the beginning of an
// OMI file's name ("L3_ozone_omi_"), in any letter case. `fileName` may be a whole path.
bool IsGridFileName(std::string_view fileName);

// The product of a file: by --product KEY when given (ConversionError when KEY names none), else by its
// first line and name.
ProductInfo ProductOfFile(std::string_view bytes, std::string_view fileName,
                          const std::optional<std::string>& productKey);

// The keys --product accepts, for messages: "ozone, aerosol, reflectivity, erythemal, unknown".
std::string_view ProductKeys();

// The decoder of each product, made once per process (thread-safe).
const CodeDecoder& DecoderFor(Product product);

}  // namespace varnolt
