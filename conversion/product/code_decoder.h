#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "product/product_table.h"

namespace varnolt {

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
    // The field an index stands for, as the file writes it: blanks, "-" and digits in their places, and "*"
    // for any other byte (the walks give no field but codes and "***", which each come back as they
    // stood).
    static std::array<char, 3> FieldOfIndex(std::uint16_t index);

  private:
    // Symbol 0 stands for any byte other than blank, "-" and the digits.
    static constexpr std::size_t kSymbols = 13;

  public:
    // How many entries the table has: every index is below this.
    static constexpr std::size_t kEntries = kSymbols * kSymbols * kSymbols;

  private:
    static const std::array<std::uint8_t, 256> kSymbol;

    const DecodedCode& DecodeOther(std::string_view field) const;

    Product product_;
    int fillCode_;
    std::array<DecodedCode, kEntries> table_;
};

// The quantity of one code under a product's rule (the table's entries are made with this).
DecodedCode DecodeField(Product product, std::string_view field);

}  // namespace varnolt
