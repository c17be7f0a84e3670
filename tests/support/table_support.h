#pragma once

// Tables made in memory, for the tests of the conversion library and of what is built on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_pass.h"
#include "table/table_conversion.h"

namespace varnolt::testing {

// The table the window's pass writes for `bytes`, with no filter.
inline std::string WindowTable(const std::string& bytes) {
    MemorySink sink;
    ConversionProgress quiet;
    RunConversionPass(bytes, sink, ConversionBounds::WholeWorld(), {}, {}, quiet);
    return sink.bytes;
}

// The table made of `bytes` (a file named `fileName`, for its product) by `settings`; the sink is closed.
inline std::string TableOf(const std::string& bytes, const TableSettings& settings = {},
                           const std::string& fileName = {}) {
    MemorySink sink;
    ConversionProgress quiet;
    ConvertGridBytes(bytes, sink, settings, quiet, fileName);
    EXPECT_TRUE(sink.closed);
    return sink.bytes;
}

// The rows of a table, each without its CR LF; a table ends with its last row's CR LF.
inline std::vector<std::string> TableRows(const std::string& table) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
        rows.push_back(table.substr(start, end - start));
    }
    EXPECT_EQ(start, table.size()) << "a table ends with its last row's CR LF";
    return rows;
}

}  // namespace varnolt::testing
