// libFuzzer target: the TOMSGrid driver's identify, open and read through GDAL on arbitrary bytes, the file
// held in memory under /vsimem/.
//
// The input is the whole file; its name's extension follows from its size (.ept, .epa, .epr, .epe, .txt),
// so the product by name and the claim without a declaration both vary. Only the TOMSGrid driver is
// registered. Every run is checked against the conversion library's reader (ReadGridContents), which the
// driver serves:
//   - a file the driver does not claim does not open;
//   - a claimed file opens exactly when the reader reads it; a refusal leaves a GDAL error with a message,
//     an opening leaves none;
//   - the raster has the reader's size, a geotransform with the declared steps, WGS 84, and every pixel of
//     both bands (decoded Float32, raw Int16) is the reader's cell north-up, NoData where the cell is a fill
//     or no code;
//   - every metadata value is UTF-8 without control characters.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "band_reading.h"
#include "base/conversion_error.h"
#include "fuzz_check.h"
#include "table/grid_contents.h"
#include "tomsgrid_driver.h"

namespace {

using varnolt::fuzz::Check;
using varnolt::fuzz::Fail;

// The last failure GDAL reported during a run (warnings and debug output are let pass quietly).
struct Errors {
    int failures = 0;
    std::string message;
};
Errors errors;

void CPL_STDCALL CollectErrors(CPLErr level, CPLErrorNum, const char* message) {
    if (level == CE_Failure || level == CE_Fatal) {
        ++errors.failures;
        errors.message = message != nullptr ? message : "";
    }
}

void CheckMetadata(char** items, const char* where) {
    for (char** item = items; item != nullptr && *item != nullptr; ++item) {
        const std::string_view text(*item);
        Check(CPLIsUTF8(*item, -1) != 0, "metadata is UTF-8", where);
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            Check(byte >= 0x20 && byte != 0x7f, "metadata without control characters", text);
        }
    }
}

GDALDatasetUniquePtr Open(const char* path, bool raw) {
    const char* const drivers[] = {"TOMSGrid", nullptr};
    const char* const rawOptions[] = {"RAW=YES", nullptr};
    return GDALDatasetUniquePtr(
        GDALDataset::Open(path, GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, raw ? rawOptions : nullptr));
}

template <typename T>
std::vector<T> ReadAll(GDALDataset& dataset, GDALDataType type) {
    CPLErr status = CE_None;
    std::vector<T> values = varnolt::testing::ReadWholeBand<T>(dataset, type, status);
    Check(status == CE_None && errors.failures == 0, "the band reads", errors.message);
    return values;
}

void CheckOpened(GDALDataset& dataset, const varnolt::GridContents& contents, bool raw) {
    const varnolt::GridGeometry& geometry = contents.geometry;
    Check(dataset.GetRasterXSize() == geometry.columns && dataset.GetRasterYSize() == geometry.bands,
          "raster size");
    double transform[6] = {};
    Check(dataset.GetGeoTransform(transform) == CE_None, "geotransform");
    Check(transform[1] == geometry.longitudeStep && transform[5] == -geometry.latitudeStep, "pixel size");
    // The first column's centre within -180 to 360 degrees, as a table writes it.
    Check(transform[0] + transform[1] / 2 >= -180.0 && transform[0] + transform[1] / 2 <= 360.0, "origin");
    // The raster ends at the poles, or past them by no more than half a degree (declared centres written
    // as whole degrees may be that far from the cells' true centres).
    Check(transform[3] <= 90.5 && transform[3] + transform[5] * geometry.bands >= -90.5,
          "raster within the poles");
    const OGRSpatialReference* srs = dataset.GetSpatialRef();
    Check(srs != nullptr && srs->IsGeographic(), "geographic CRS");
    CheckMetadata(dataset.GetMetadata(), "dataset");
    GDALRasterBand& band = *dataset.GetRasterBand(1);
    CheckMetadata(band.GetMetadata(), "band");
    int hasNoData = FALSE;
    const double noData = band.GetNoDataValue(&hasNoData);
    Check(hasNoData && noData == contents.product.fillCode, "NoData is the fill code");

    const int columns = geometry.columns;
    const int bands = geometry.bands;
    if (raw) {
        Check(band.GetRasterDataType() == GDT_Int16, "raw band type");
        const std::vector<std::int16_t> values = ReadAll<std::int16_t>(dataset, GDT_Int16);
        for (int y = 0; y < bands; ++y) {
            for (int x = 0; x < columns; ++x) {
                const varnolt::DecodedCode& cell = contents.Cell(x, bands - 1 - y);
                const int expected = cell.number ? cell.code : contents.product.fillCode;
                Check(values[static_cast<std::size_t>(y) * columns + x] == expected, "raw pixel");
            }
        }
    } else {
        Check(band.GetRasterDataType() == GDT_Float32, "decoded band type");
        const std::vector<float> values = ReadAll<float>(dataset, GDT_Float32);
        for (int y = 0; y < bands; ++y) {
            for (int x = 0; x < columns; ++x) {
                const varnolt::DecodedCode& cell = contents.Cell(x, bands - 1 - y);
                const float pixel = values[static_cast<std::size_t>(y) * columns + x];
                if (cell.number && !cell.fill) {
                    Check(pixel == static_cast<float>(cell.value) && pixel != static_cast<float>(noData),
                          "decoded pixel");
                } else {
                    Check(pixel == static_cast<float>(noData), "NoData pixel");
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALRegister_TOMSGrid();
    CPLSetErrorHandler(CollectErrors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"/vsimem/fuzz/ga930815.ept", "/vsimem/fuzz/ga930815.epa",
                                         "/vsimem/fuzz/ga930815.epr", "/vsimem/fuzz/ga930815.epe",
                                         "/vsimem/fuzz/grid.txt"};
    const char* path = kNames[size % 5];
    // GDAL reads the bytes where they are.
    VSILFILE* file = VSIFileFromMemBuffer(path, const_cast<GByte*>(data), size, FALSE);
    Check(file != nullptr, "the file in memory");
    VSIFCloseL(file);

    errors = {};
    const char* const drivers[] = {"TOMSGrid", nullptr};
    const bool claimed = GDALIdentifyDriverEx(path, GDAL_OF_RASTER, drivers, nullptr) != nullptr;
    Check(errors.failures == 0, "identify reports nothing", errors.message);

    for (const bool raw : {false, true}) {
        errors = {};
        GDALDatasetUniquePtr dataset = Open(path, raw);
        if (!claimed) {
            Check(!dataset, "a file not claimed does not open");
            continue;
        }
        bool reads = true;
        varnolt::GridContents contents;
        try {
            contents = varnolt::ReadGridContents(std::string_view(reinterpret_cast<const char*>(data), size),
                                                 CPLGetFilename(path));
        } catch (const varnolt::ConversionError&) {
            reads = false;
        }
        if (!dataset) {
            Check(!reads, "a file the reader reads opens", errors.message);
            Check(errors.failures > 0 && !errors.message.empty(), "a refusal is reported");
            continue;
        }
        Check(reads, "a file the reader refuses does not open");
        Check(errors.failures == 0, "an opening reports no failure", errors.message);
        CheckOpened(*dataset, contents, raw);
    }
    VSIUnlink(path);
    return 0;
}
