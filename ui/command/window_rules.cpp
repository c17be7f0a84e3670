#include "window_rules.h"

#include <algorithm>
#include <string_view>

#include "file_names.h"
#include "product/product.h"

namespace varnolt::ui {

std::vector<FileFilter> OpenDialogFilters() {
    // The Earth Probe files by the extensions the product table gives them ("ep" and the product's
    // letter), in alphabetical order, and text files of the same layout.
    std::vector<std::string> extensions;
    for (const std::string_view extension : GridExtensions()) {
        if (extension.starts_with("ep")) {
            extensions.emplace_back(extension);
        }
    }
    std::sort(extensions.begin(), extensions.end());
    extensions.emplace_back("txt");
    FileFilter earthProbe{"ep* files ", ""};
    for (std::size_t k = 0; k < extensions.size(); ++k) {
        earthProbe.text += (k == 0 ? "(*." : ", (*.") + extensions[k] + ")";
        earthProbe.patterns += (k == 0 ? "*." : "; *.") + extensions[k];
    }
    const std::string recognised = RecognisedGridPatterns();
    return {
        earthProbe,
        {"grid files (" + recognised + ")", recognised},
        {"all files (*.*)", "*.*"},
    };
}

std::vector<FileFilter> SaveDialogFilters() {
    return {{"text files (*.txt)", "*.txt"}};
}

int ResetBoundValue(BoundField field) {
    switch (field) {
        case BoundField::North:
            return 90;
        case BoundField::South:
            return -90;
        case BoundField::East:
            return 180;
        case BoundField::West:
            break;
    }
    return -180;
}

}  // namespace varnolt::ui
