#pragma once

#include <sys/types.h>

#include <string>

namespace varnolt {

// A table written under a unique temporary name beside its target and put in its place only when it is
// complete, so that the target name never holds a partial table. The temporary file is removed when this
// object goes away without a commit.
class AtomicTableFile {
  public:
    // Creates the temporary file (new, empty, unique; permissions `mode`, less what an existing `target`
    // denies group and others). Throws ConversionError naming `target` when it cannot be created.
    // A symbolic link is followed as cp follows it: the temporary file is made beside the file the chain
    // of links ends at and replaces that file, so that the links stay links; a link that leads nowhere
    // gets the file it names created.
    AtomicTableFile(std::string target, mode_t mode);
    ~AtomicTableFile();
    AtomicTableFile(const AtomicTableFile&) = delete;
    AtomicTableFile& operator=(const AtomicTableFile&) = delete;

    // The open descriptor of the temporary file; the caller takes it over (and closes it).
    int TakeDescriptor();
    const std::string& TemporaryPath() const { return temporary_; }

    // Gives the temporary file the target's name. Without `replace`, an existing target is kept and this
    // throws; with it, a regular file replaced passes its permissions and owner (where allowed) on. The
    // descriptor must have been closed.
    void Commit(bool replace);

  private:
    std::string name_;    // the name the caller gave, in messages
    std::string target_;  // the file it leads to
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// The permissions a new file gets: 0666 without the process's umask. Reads the umask, so call it before
// other threads create files.
mode_t NewFileMode();

// The permissions for a table that replaces `target`: the permission bits of the regular file there now,
// so that a table of mode 600 stays so; NewFileMode() when there is none.
mode_t ModeForReplacing(const std::string& target);

}  // namespace varnolt
