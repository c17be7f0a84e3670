#pragma once

// The TOMSGrid raster driver: TOMS/OMI level-3 text grids read through GDAL.
//
// Built as the plugin gdal_TOMSGrid.so, GDAL registers it by calling GDALRegisterMe() (or
// GDALRegister_TOMSGrid()) when it loads the plugin from its plugin folder or GDAL_DRIVER_PATH. Programs
// that link the driver's code directly (the tests under the sanitizers, the fuzz target) call
// GDALRegister_TOMSGrid() themselves after GDALAllRegister(); a second call does nothing.
#if defined(__GNUC__)
#define TOMSGRID_EXPORT __attribute__((visibility("default")))
#else
#define TOMSGRID_EXPORT
#endif

extern "C" {
TOMSGRID_EXPORT void GDALRegister_TOMSGrid();
TOMSGRID_EXPORT void GDALRegisterMe();
}
