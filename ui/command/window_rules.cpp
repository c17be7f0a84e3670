#include "window_rules.h"

#include "file_names.h"

namespace varnolt::ui {

std::vector<FileFilter> OpenDialogFilters() {
    const std::string recognised = RecognisedGridPatterns();
    return {
        {"ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)", "*.epa; *.epe; *.epr; *.ept; *.txt"},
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
