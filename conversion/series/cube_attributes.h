#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/conversion_error.h"
#include "series/time_series.h"

// The global attributes of a cube of grid files, which the Python module's Dataset of the same files
// carries too: CF's Conventions, title and source, then what the earliest file's head says and how it was
// read. A cube adds its history (the command that wrote it), which a Dataset read from the files has not.
namespace varnolt::cube {

struct GlobalAttribute {
    std::string name;
    std::string value;
};

// The attributes of a series of `steps` files ordered by date, from `first` to `last`, whose earliest file
// starts with `headerLines` (its first three lines), in the order they are written; the ways the product,
// the date and the grid were found are worded by `terms` where they name a front end's choice. Every value
// is valid UTF-8.
std::vector<GlobalAttribute> GlobalAttributes(const SeriesFile& first, const SeriesFile& last,
                                              std::size_t steps, const std::vector<std::string>& headerLines,
                                              const FrontEndTerms& terms);

// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD, as NetCDF
// text attributes and Python's texts are read as UTF-8 (header lines of old files may hold Latin-1 bytes,
// names anything).
std::string ValidUtf8(std::string_view text);

// A first line without the blanks around it, as a cube keeps it per step.
std::string TrimmedLine(std::string_view line);

}  // namespace varnolt::cube
