#pragma once

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "band_reading.h"
#include "temp_dir.h"

namespace varnolt::gdal_test {

// A dataset opened by GDAL with every driver registered, and the last GDAL error of the attempt
// (empty when there was none).
struct Opened {
    GDALDatasetUniquePtr dataset;
    std::string error;
};

Opened OpenRaster(const std::string& path, const std::vector<std::string>& openOptions = {},
                  unsigned flags = GDAL_OF_RASTER | GDAL_OF_READONLY);

// The whole first band in the data type asked for.
template <typename T>
std::vector<T> ReadBand(GDALDataset& dataset, GDALDataType type) {
    CPLErr status = CE_None;
    std::vector<T> values = varnolt::testing::ReadWholeBand<T>(dataset, type, status);
    EXPECT_EQ(status, CE_None) << CPLGetLastErrorMsg();
    return values;
}

// The name of the driver GDAL picks for a file, or "" when none claims it.
std::string IdentifyingDriver(const std::string& path);
// Whether the TOMSGrid driver alone claims a file.
bool TomsGridClaims(const std::string& path);

}  // namespace varnolt::gdal_test
