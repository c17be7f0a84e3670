#include "files/table_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/conversion_error.h"
#include "files/file_naming.h"
#include "files/file_platform.h"

namespace varnolt {

namespace {

// Longest piece of the target's name kept in the temporary name, so that the name stays within the
// file system's limit of 255 bytes per component.
constexpr std::size_t kMaxNameInTemporary = 200;

}  // namespace

AtomicTableFile::AtomicTableFile(std::string target, mode_t mode) : name_(std::move(target)) {
    const platform::LinkTarget link = platform::FollowLinks(name_);
    if (link.error != 0) {
        throw FileFailure("create output file", name_, link.error);
    }
    target_ = link.path;
    const std::size_t start = PathNameStart(target_);
    const std::string directory = target_.substr(0, start);
    const std::string name = target_.substr(start);
    // Never more open to others than a file it may replace while it is written.
    fd_ = platform::CreateUniqueFile(
        directory + platform::kTemporaryPrefix + name.substr(0, kMaxNameInTemporary) + ".",
        platform::kTemporarySuffix, platform::NarrowedMode(target_, mode), temporary_);
    if (fd_ < 0) {
        throw FileFailure("create output file", name_, errno);
    }
}

AtomicTableFile::~AtomicTableFile() {
    if (fd_ >= 0) {
        platform::CloseFile(fd_);
    }
    if (!committed_) {
        platform::RemoveFile(temporary_);
        platform::ForgetTemporary(temporary_);
    }
}

int AtomicTableFile::TakeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicTableFile::Commit(bool replace) {
    // Renaming over a device or a pipe would replace it with a regular file (one that became so since the
    // target was first looked at, as the callers write into one that was there from the start).
    if (replace && platform::InspectPath(target_).special) {
        // Something else took the output's name during the run, and was kept: as for a file that appeared.
        throw FileFailure(FileRole::Output,
                          "the output '" + name_ +
                              "' is a device or a pipe now; it was kept, and nothing was written to it",
                          EEXIST);
    }
    // A file that is replaced keeps its permissions and owner, as one written in place would.
    if (replace && platform::TakePermissionsOf(target_, temporary_) != 0) {
        throw FileFailure("write output file", name_, errno);
    }
    if (platform::MoveIntoPlace(temporary_, target_, replace) == 0) {
        committed_ = true;
        platform::ForgetTemporary(temporary_);
        return;
    }
    const int error = errno;
    if (error == EEXIST && !replace) {
        throw FileFailure(FileRole::Output,
                          "output file '" + name_ + "' appeared during the conversion; it was kept", EEXIST);
    }
    throw FileFailure("write output file", name_, error);
}

mode_t NewFileMode() {
    return platform::NewFileMode();
}

mode_t ModeForReplacing(const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(platform::SystemPath(target), error);
    if (error || !fs::is_regular_file(status)) {
        return NewFileMode();
    }
    return static_cast<mode_t>(status.permissions() & fs::perms::all);
}

}  // namespace varnolt
