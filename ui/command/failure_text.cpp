#include "failure_text.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/conversion_error.h"
#include "files/file_naming.h"
#include "files/file_platform.h"
#include "files/input_loading.h"

namespace varnolt::ui {

namespace {

constexpr const char* kNoMemory = "There is not enough memory for the conversion.";

std::string TheFolderOf(const std::string& path) {
    const std::string folder(PathFolder(path));
    return folder.empty() ? "the current folder" : "the folder " + folder;
}

// Text that the library words as a clause, as a sentence: its first letter in upper case, a full stop.
std::string Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    if (text.empty() || text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string InputWords(int error, const std::string& input) {
    if (input.empty()) {
        return "No input file was given.";
    }
    // Windows refuses to open a folder as a file without saying why.
    if (platform::InspectPath(input).directory) {
        return input + " is a folder, not a file.";
    }
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "The file " + input + " does not exist.";
        case EACCES:
        case EPERM:
            return "You may not read the file " + input + ".";
        case EFBIG:
            return "The file " + input + " is " + InputTooLargeText() + ".";
        default:
            return "The file " + input + " cannot be read (" + std::strerror(error) + ").";
    }
}

std::string OutputWords(int error, const std::string& output, bool replacing) {
    if (output.empty()) {
        return "No output file was given.";
    }
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Sentence(TheFolderOf(output) + " does not exist");
        case EISDIR:
            return output + " is a folder, not a file.";
        case EACCES:
        case EPERM:
#ifdef _WIN32
            // Windows refuses to replace a file that is read-only or that another program holds open.
            if (replacing) {
                return "The file " + output +
                       " cannot be replaced: it is read-only or in use by another program.";
            }
#endif
            // On POSIX systems creating and replacing a file are both a matter of its folder.
            static_cast<void>(replacing);
            return "You may not write in " + TheFolderOf(output) + ".";
        case EROFS:
            return Sentence(TheFolderOf(output) + " is on a disk that cannot be written to");
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "There is no room left on the disk for " + output + ".";
        case EBUSY:
            return "The file " + output + " is in use by another program.";
        case EEXIST:
            return "A file " + output + " appeared during the conversion; it was kept.";
        case ENXIO:
            return "No program reads from the pipe " + output + ".";
        case ENAMETOOLONG:
            return "The name " + output + " is too long.";
        default:
            return "The file " + output + " cannot be written (" + std::strerror(error) + ").";
    }
}

}  // namespace

std::string FailureCauseText(const std::exception& error, const std::string& input, const std::string& output,
                             bool replacing) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return kNoMemory;
    }
    const auto* conversion = dynamic_cast<const ConversionError*>(&error);
    if (conversion == nullptr) {
        return Sentence(error.what());
    }
    const FailureCause& cause = conversion->Cause();
    switch (cause.file) {
        case FileRole::Input:
            return InputWords(cause.systemError, input);
        case FileRole::Output:
            return OutputWords(cause.systemError, output, replacing);
        case FileRole::None:
            break;
    }
    if (cause.systemError == ENOMEM) {
        return kNoMemory;
    }
    // Every other failure is found in the input's text, and names its line where it is on one. The window
    // reads every file by the grid it declares, so the words name no choice of grid.
    return Sentence("The file is not a grid: " + std::string(conversion->what()));
}

}  // namespace varnolt::ui
