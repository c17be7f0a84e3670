#pragma once

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    std::vector<T> values(static_cast<std::size_t>(dataset.GetRasterXSize()) *
                          static_cast<std::size_t>(dataset.GetRasterYSize()));
    const CPLErr status = dataset.GetRasterBand(1)->RasterIO(
        GF_Read, 0, 0, dataset.GetRasterXSize(), dataset.GetRasterYSize(), values.data(),
        dataset.GetRasterXSize(), dataset.GetRasterYSize(), type, 0, 0, nullptr);
    EXPECT_EQ(status, CE_None) << CPLGetLastErrorMsg();
    return values;
}

// The name of the driver GDAL picks for a file, or "" when none claims it.
std::string IdentifyingDriver(const std::string& path);
// Whether the TOMSGrid driver alone claims a file.
bool TomsGridClaims(const std::string& path);

}  // namespace varnolt::gdal_test
