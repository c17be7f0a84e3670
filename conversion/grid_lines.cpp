#include "grid_lines.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "conversion_error.h"
#include "file_platform.h"

namespace varnolt {

std::vector<std::string_view> SplitGridLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    ForEachGridLine(bytes, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

GridLines::GridLines(std::string bytes, std::size_t retained) : bytes_(std::move(bytes)) {
    count_ = ForEachGridLine(bytes_, [&](std::string_view line) {
        if (lines_.size() < retained) {
            lines_.push_back(line);
        }
    });
}

std::string_view GridLines::At(std::size_t index) const {
    if (index >= count_) {
        throw ConversionError("input has " + std::to_string(count_) + " lines; line " +
                              std::to_string(index + 1) + " does not exist");
    }
    if (index >= lines_.size()) {
        throw ConversionError("line " + std::to_string(index + 1) + " of the input was not kept");
    }
    return lines_[index];
}

void GridLines::Release() noexcept {
    std::vector<std::string_view>().swap(lines_);
    std::string().swap(bytes_);
    count_ = 0;
}

namespace {

std::string Describe(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const int fd = platform::OpenForReading(path);
    if (fd < 0) {
        throw ConversionError(Describe("cannot open input file", path, errno));
    }
    std::string bytes;
    try {
        const std::size_t size = platform::RegularFileSize(fd);
        // One byte more than the file's size, so that the read that finds the end needs no growth.
        bytes.resize(size > 0 ? size + 1 : 65536);
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                bytes.resize(bytes.size() * 2);
            }
            const std::ptrdiff_t got = platform::ReadSome(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw ConversionError(Describe("cannot read input file", path, errno));
            }
            if (got == 0) {
                break;
            }
            used += static_cast<std::size_t>(got);
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        platform::CloseFile(fd);
        throw ConversionError("not enough memory to load input file '" + path + "'");
    } catch (...) {
        platform::CloseFile(fd);
        throw;
    }
    if (platform::CloseFile(fd) != 0) {
        throw ConversionError(Describe("cannot close input file", path, errno));
    }
    return bytes;
}

GridLines LoadGridLines(const std::string& path, std::size_t retained) {
    std::string bytes = ReadWholeFile(path);
    try {
        return GridLines(std::move(bytes), retained);
    } catch (const std::bad_alloc&) {
        throw ConversionError("not enough memory to load input file '" + path + "'");
    }
}

}  // namespace varnolt
