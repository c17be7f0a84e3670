# The Debian package of the Linux build, made by CPack from the install() rules of every part (the
# desktop program, its menu entry and icon, varnolt-convert and its man page, and whatever other parts
# install: the GDAL plugin and its colour tables, the Python module varnolt):
#   cmake --build build && (cd build && cpack -G DEB)      ->  build/varnolt_<version>_amd64.deb
# tools/package.sh builds it and checks its contents.
set(VARNOLT_PACKAGE_MAINTAINER "Varnolt Converter team <varnolt@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME varnolt)
set(CPACK_PACKAGE_VENDOR "Varnolt Converter team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of TOMS and OMI gridded text files to point tables")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnolt Converter turns the level-3 gridded text files of the TOMS and OMI satellite instruments\n"
    "(ozone, aerosol, reflectivity and UV grids) into tab-separated point tables of ID, longitude,\n"
    "latitude and value, optionally cut to a longitude/latitude box and without fill values. It has a\n"
    "desktop program (varnolt) and a command-line tool for batches (varnolt-convert).")
set(CPACK_PACKAGE_CONTACT "${VARNOLT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # varnolt_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNOLT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; the window also needs Qt's platform plugins (to
# open on a desktop at all) and the font that its captions are measured in where MS Sans Serif is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(package_depends "")
if(VARNOLT_BUILD_GUI)
  list(APPEND package_depends "qt6-qpa-plugins" "fonts-liberation")
endif()
# The Python module is built for one version of Debian's Python 3 and needs NumPy; its xarray backend,
# read_table and the dask side of open_mfdataset want xarray, pandas and dask, which it imports only when
# used.
if(TARGET varnolt_python)
  math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
  list(APPEND package_depends "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})"
       "python3 (<< ${Python3_VERSION_MAJOR}.${next_minor})" "python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-xarray, python3-pandas, python3-dask")
endif()
list(JOIN package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
