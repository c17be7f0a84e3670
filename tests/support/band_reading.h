#pragma once

#include <cpl_error.h>
#include <gdal_priv.h>

#include <cstddef>
#include <vector>

namespace varnolt::testing {

// The whole first band of `dataset` in the data type asked for, read in one request; `status` gets what
// GDAL answered (the values are not to be trusted unless it is CE_None).
template <typename T>
std::vector<T> ReadWholeBand(GDALDataset& dataset, GDALDataType type, CPLErr& status) {
    std::vector<T> values(static_cast<std::size_t>(dataset.GetRasterXSize()) *
                          static_cast<std::size_t>(dataset.GetRasterYSize()));
    status = dataset.GetRasterBand(1)->RasterIO(
        GF_Read, 0, 0, dataset.GetRasterXSize(), dataset.GetRasterYSize(), values.data(),
        dataset.GetRasterXSize(), dataset.GetRasterYSize(), type, 0, 0, nullptr);
    return values;
}

}  // namespace varnolt::testing
