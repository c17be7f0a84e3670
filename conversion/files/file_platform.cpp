// The calls of file_platform.h that are the same on every system, over the calls of one.
#include <cerrno>

#include "files/file_platform.h"

namespace varnolt::platform {

bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const std::ptrdiff_t done = WriteSome(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace varnolt::platform
