/*
 * Decides which product a grid file holds and supplies the decoder that goes with it. Recognition
 * runs through the rows of kProducts: a key from the user comes first, then the words of the first
 * line, then the file name's prefix or extension, and at last Product::Unknown. Each successful
 * way ends in Describe, which fills a ProductInfo from the product's row and the first line. The
 * order of the rows matters, since it settles ties between file names and also serves as the index
 * of the decoders.
 */
#include "product/product.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/name_text.h"
#include "files/file_naming.h"
#include "grid/grid_reading.h"

namespace varnolt {

namespace {

using text::EqualsIgnoringCase;
using text::HasWord;
using text::Lowered;

// `line` must already be in lower case, as just the words are lowered here. One call looks at
// either the strong or the weak words, not both.
bool NamesAny(std::string_view line, const std::array<NamingWord, 2>& words, bool weak = false) {
    for (const NamingWord& word : words) {
        // An empty slot has to be skipped, because an empty text is found in every line.
        if (word.text.empty() || word.weak != weak) {
            continue;
        }
        const std::string lowered = Lowered(word.text);
        if (word.wholeWord ? HasWord(line, lowered) : line.find(lowered) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The products the words of a first line name, in the table's order: those of the strong words, or those
// of the weak words when no strong word stands in the line.
std::vector<Product> ProductsOfFirstLine(std::string_view firstLine) {
    const std::string line = Lowered(firstLine);
    std::vector<Product> named;
    // The strong words of the whole table are tried before any weak one, so a weak word cannot
    // create a conflict with a strong one.
    for (const bool weak : {false, true}) {
        for (const ProductDescription& description : kProducts) {
            if (NamesAny(line, description.firstLineWords, weak)) {
                named.push_back(description.product);
            }
        }
        if (!named.empty()) {
            break;
        }
    }
    return named;
}

// The extension of the last component of `fileName` (after its last dot), lower case; empty for none.
std::string LoweredExtension(std::string_view fileName) {
    const std::string_view name = PathName(fileName);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : Lowered(name.substr(dot + 1));
}

std::optional<Product> ProductFromFileName(std::string_view fileName) {
    const std::string name = Lowered(PathName(fileName));
    // Prefixes of all rows come before any extension, so a name that fits one product's prefix and
    // another's extension goes to the prefix. Within a pass the first matching row wins.
    for (const ProductDescription& description : kProducts) {
        if (!description.namePrefix.empty() && name.rfind(Lowered(description.namePrefix), 0) == 0) {
            return description.product;
        }
    }
    const std::string extension = LoweredExtension(name);
    for (const ProductDescription& description : kProducts) {
        for (const std::string_view known : description.extensions) {
            // The table's extensions are compared as they stand, so they must be written in lower
            // case to match.
            if (!known.empty() && extension == known) {
                return description.product;
            }
        }
    }
    return std::nullopt;
}

ProductInfo Describe(Product product, ProductSource source, std::string_view firstLine) {
    ProductInfo info;
    // Description() and GetQuantity() are asked of `info` itself, so the product and the variant
    // are set before the units are fetched.
    info.product = product;
    info.source = source;
    // The variant is read from the first line even when the product came from the file name or a
    // key.
    info.irradiance = NamesAny(Lowered(firstLine), info.Description().variantWords);
    info.units = info.GetQuantity().units;
    info.udunits = info.GetQuantity().udunits;
    info.fillCode = info.Description().fillCode;
    return info;
}

}  // namespace

const std::vector<std::string_view>& GridExtensions() {
    // Built on the first call and kept for the life of the process. Empty slots are left out,
    // which lets HasGridExtension reject a name without an extension; an extension shared by two
    // rows appears twice.
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> all;
        for (const ProductDescription& description : kProducts) {
            for (const std::string_view known : description.extensions) {
                if (!known.empty()) {
                    all.push_back(known);
                }
            }
        }
        return all;
    }();
    return extensions;
}

bool HasGridExtension(std::string_view fileName) {
    const std::string extension = LoweredExtension(fileName);
    for (const std::string_view known : GridExtensions()) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

bool IsGridFileName(std::string_view fileName) {
    // Wider than HasGridExtension, since a known prefix is enough here.
    return ProductFromFileName(fileName).has_value();
}

std::string_view ProductInfo::SourceText(const FrontEndTerms& terms) const {
    switch (source) {
        case ProductSource::FirstLine:
            return "first line";
        case ProductSource::FileName:
            return "file name";
        case ProductSource::Override:
            return terms.productChoice;
        case ProductSource::Conflicting:
            return "first line, which names more than one product";
        case ProductSource::Default:
            break;
    }
    return "neither the first line nor the file name";
}

ProductInfo RecogniseProduct(std::string_view firstLine, std::string_view fileName) {
    const std::vector<Product> named = ProductsOfFirstLine(firstLine);
    if (named.size() == 1) {
        return Describe(named.front(), ProductSource::FirstLine, firstLine);
    }
    // Several named products are not settled by the file name: the result is Unknown, with the
    // names kept for the message.
    if (named.size() > 1) {
        ProductInfo info = Describe(Product::Unknown, ProductSource::Conflicting, firstLine);
        for (std::size_t i = 0; i < named.size(); ++i) {
            // Three names are joined as "A, B and C", two as "A and B".
            info.conflict += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ");
            info.conflict += DescriptionOf(named[i]).name;
        }
        return info;
    }
    if (const auto product = ProductFromFileName(fileName)) {
        return Describe(*product, ProductSource::FileName, firstLine);
    }
    return Describe(Product::Unknown, ProductSource::Default, firstLine);
}

// Gives nothing for an unknown key, and leaves it to the caller to decide whether that is an
// error.
std::optional<ProductInfo> ProductByKey(std::string_view key, std::string_view firstLine) {
    for (const ProductDescription& description : kProducts) {
        if (EqualsIgnoringCase(key, description.key)) {
            return Describe(description.product, ProductSource::Override, firstLine);
        }
    }
    return std::nullopt;
}

ProductInfo ProductOfFile(std::string_view bytes, std::string_view fileName,
                          const std::optional<std::string>& productKey) {
    const std::vector<std::string_view> first = LeadingLines(bytes, 1);
    // Empty input has no first line; an empty one is used, and recognition goes on to the file
    // name.
    const std::string_view firstLine = first.empty() ? std::string_view() : first[0];
    if (productKey) {
        if (auto info = ProductByKey(*productKey, firstLine)) {
            return *info;
        }
        // An unknown key stops the reading instead of falling back to recognition, and the message
        // lists the keys that exist.
        throw ConversionError(
            FailureCause{Failure::UnknownProduct, 0, 0,
                         "'" + *productKey + "' (known: " + std::string(ProductKeys()) + ")"});
    }
    return RecogniseProduct(firstLine, fileName);
}

std::string_view ProductKeys() {
    // Static so that the returned view stays valid after the call.
    static const std::string keys = [] {
        std::string text;
        for (const ProductDescription& description : kProducts) {
            text += (text.empty() ? "" : ", ") + std::string(description.key);
        }
        return text;
    }();
    return keys;
}

namespace {

// One decoder for each row of the product table, in its order.
template <std::size_t... Row>
std::array<CodeDecoder, sizeof...(Row)> DecodersOfProducts(std::index_sequence<Row...>) {
    // CodeDecoder has no default constructor, so the array cannot be made empty and filled in a
    // loop; the pack expansion constructs every element in place.
    return {CodeDecoder(kProducts[Row].product)...};
}

}  // namespace

const CodeDecoder& DecoderFor(Product product) {
    // The first call builds the tables of all products, 13 * 13 * 13 = 2197 entries each; later
    // calls just index, and the reference stays valid for the life of the process.
    static const std::array<CodeDecoder, kProducts.size()> decoders =
        DecodersOfProducts(std::make_index_sequence<kProducts.size()>());
    const auto row = static_cast<std::size_t>(product);
    // The enumerator's value is taken as the row number, so Product and kProducts must keep the
    // same order. A value beyond the table gets the decoder of Unknown.
    return row < decoders.size() ? decoders[row] : decoders[static_cast<std::size_t>(Product::Unknown)];
}

}  // namespace varnolt
