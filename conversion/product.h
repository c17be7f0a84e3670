#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion_error.h"
#include "product_table.h"

namespace varnolt {

// How the product of a file was found.
enum class ProductSource { FirstLine, FileName, Override, Default };

// The product of one file: its row of the product table, and the variant its first line names.
struct ProductInfo {
    Product product = Product::Unknown;
    ProductSource source = ProductSource::Default;
    // The quantity's units as people write them and in UDUNITS spelling, and the fill code (the table's).
    std::string_view units = DescriptionOf(Product::Unknown).quantity.units;
    std::string_view udunits = DescriptionOf(Product::Unknown).quantity.udunits;
    int fillCode = DescriptionOf(Product::Unknown).fillCode;
    bool irradiance = false;  // erythemal UV only: irradiance (mW/m²/nm) rather than daily exposure (J/m²)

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
    // line nor the file name".
    std::string_view SourceText(const FrontEndTerms& terms) const;
};

// The product of a file: the words of its first line (any letter case) decide, the file name's extension
// or prefix when the first line names none. `fileName` may be a whole path.
ProductInfo RecogniseProduct(std::string_view firstLine, std::string_view fileName);

// The product that --product NAME asks for (a Key(), any letter case); the units of an erythemal product
// still follow the first line. Nothing when NAME is not a product.
std::optional<ProductInfo> ProductByKey(std::string_view key, std::string_view firstLine = {});

// The keys --product accepts, for messages: "ozone, aerosol, reflectivity, erythemal, unknown".
std::string_view ProductKeys();

// A file's date: a day, or a whole month (day 0).
struct GridDate {
    int year = 0;
    int month = 0;
    int day = 0;  // 0 for a monthly file

    bool Monthly() const { return day == 0; }
    // "YYYY-MM-DD", or "YYYY-MM" for a monthly file.
    std::string Text() const;
    // Days since 1970-01-01 of the day (of the first of the month for a monthly file).
    std::int64_t DaysSinceEpoch() const;
    // Days in the month.
    int DaysInMonth() const;
    friend bool operator==(const GridDate&, const GridDate&) = default;
};

enum class DateSource { FirstLine, FileName, None };

struct DateReading {
    std::optional<GridDate> date;
    DateSource source = DateSource::None;
    // When the first line and the file name both give a date and they differ: the name's date, which lost.
    std::optional<GridDate> nameDisagrees;
};

// Dates as the first line gives them (" Day: 227 Aug 15, 1993", " Day: 227   August 15, 1993",
// " Month: January 1982"; blanks and letter case free), and as file names give them (gaYYMMDD.*,
// gmYYMM.*, *_YYYYMMDD.txt, *_YYYYMM.txt).
std::optional<GridDate> DateFromFirstLine(std::string_view firstLine);
std::optional<GridDate> DateFromFileName(std::string_view fileName);
// Both together: the first line wins, the name is the fallback.
DateReading RecogniseDate(std::string_view firstLine, std::string_view fileName);

// One possible field of a grid, decoded by a product's rule.
struct DecodedCode {
    bool number = false;  // the field is a code (blanks, an optional "-" and digits)
    bool fill = false;    // the code is the product's fill
    int code = 0;         // the code as a number (when `number`)
    double value = 0.0;   // the quantity (when `number` and not `fill`)
    // The quantity in plain decimal notation with the fewest digits that give it exactly; empty for a fill
    // and for a field that is no code. Readable for 16 bytes from text.data() (see PaddedText).
    std::array<char, 16> text{};
    std::uint8_t textLength = 0;

    std::string_view Text() const { return {text.data(), textLength}; }
};

// Decodes fields through a table made once over every 3-character field of blanks, "-" and digits, so
// that a cell costs one look-up.
class CodeDecoder {
  public:
    explicit CodeDecoder(Product product);

    Product GetProduct() const { return product_; }
    int FillCode() const { return fillCode_; }

    // The field decoded; a field of other than 3 characters is read as if blanks stood before it.
    const DecodedCode& Decode(std::string_view field) const {
        if (field.size() == 3) {
            const std::size_t index =
                static_cast<std::size_t>(kSymbol[static_cast<unsigned char>(field[0])]) * kSymbols *
                    kSymbols +
                static_cast<std::size_t>(kSymbol[static_cast<unsigned char>(field[1])]) * kSymbols +
                kSymbol[static_cast<unsigned char>(field[2])];
            return table_[index];
        }
        return DecodeOther(field);
    }

    // The entry by its index in the table (see IndexOf), for writers that keep a grid of indices.
    const DecodedCode& Entry(std::uint16_t index) const { return table_[index]; }
    std::uint16_t IndexOf(std::string_view field) const;
    // The index of the entry of a field that is no code.
    static constexpr std::uint16_t kNoCodeIndex = 0;

  private:
    // Symbol 0 stands for any byte other than blank, "-" and the digits.
    static constexpr std::size_t kSymbols = 13;
    static constexpr std::size_t kEntries = kSymbols * kSymbols * kSymbols;
    static const std::array<std::uint8_t, 256> kSymbol;

    const DecodedCode& DecodeOther(std::string_view field) const;

    Product product_;
    int fillCode_;
    std::array<DecodedCode, kEntries> table_;
};

// The quantity of one code under a product's rule (the table's entries are made with this).
DecodedCode DecodeField(Product product, std::string_view field);

}  // namespace varnolt
