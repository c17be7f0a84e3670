/*
 * Opens files through GDAL for the tests and tells which driver claims them. main hands
 * GdalEnvironment to googletest, which registers the drivers before the first test, so the helpers
 * rely on running inside RUN_ALL_TESTS. OpenRaster keeps the last error or warning of its own
 * attempt and leaves GDAL's error state clear for the next check.
 */
#include "gdal_test_support.h"

#include "tomsgrid_driver.h"

namespace varnolt::gdal_test {

Opened OpenRaster(const std::string& path, const std::vector<std::string>& openOptions, unsigned flags) {
    CPLStringList options;
    for (const std::string& option : openOptions) {
        options.AddString(option.c_str());
    }
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    Opened opened;
    opened.dataset.reset(GDALDataset::Open(path.c_str(), flags, nullptr, options.List()));
    // A warning beside a successful open is kept too: the quiet handler prints nothing but GDAL
    // still records the message.
    if (CPLGetLastErrorType() != CE_None) {
        opened.error = CPLGetLastErrorMsg();
    }
    CPLPopErrorHandler();
    CPLErrorReset();
    return opened;
}

std::string IdentifyingDriver(const std::string& path) {
    GDALDriverH driver = GDALIdentifyDriver(path.c_str(), nullptr);
    return driver != nullptr ? GDALGetDriverShortName(driver) : "";
}

bool TomsGridClaims(const std::string& path) {
    const char* const only[] = {"TOMSGrid", nullptr};
    return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, only, nullptr) != nullptr;
}

namespace {

// GDAL with every built-in driver and ours linked in; plugins are not loaded, so that an installed
// gdal_TOMSGrid.so cannot stand in for the code under test.
class GdalEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Has to precede GDALAllRegister, which reads it when it looks for plugins.
        CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
        GDALAllRegister();
        GDALRegister_TOMSGrid();
        ASSERT_NE(GDALGetDriverByName("TOMSGrid"), nullptr);
    }
    void TearDown() override { GDALDestroyDriverManager(); }
};

}  // namespace

}  // namespace varnolt::gdal_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new varnolt::gdal_test::GdalEnvironment);
    return RUN_ALL_TESTS();
}
