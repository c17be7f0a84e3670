#include "file_names.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/file_platform.h"
#include "product/product.h"
#include "product/product_table.h"

namespace fs = std::filesystem;
using varnolt::platform::PathFromText;

namespace varnolt::ui {

bool FileExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromText(path), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::string RecognisedGridPatterns() {
    std::string patterns;
    const auto add = [&patterns](std::string_view pattern) {
        if (!patterns.empty()) {
            patterns += "; ";
        }
        patterns += pattern;
    };
    for (const std::string_view extension : GridExtensions()) {
        add("*." + std::string(extension));
    }
    add("*.mon");
    for (const ProductDescription& description : kProducts) {
        if (!description.namePrefix.empty()) {
            add(std::string(description.namePrefix) + "*");
        }
    }
    return patterns;
}

}  // namespace varnolt::ui
