# The Debian package of the Linux build, made by CPack from the install() rules of every part (the
# desktop program, its menu entry and icon, varnolt-convert and its man page, and whatever other parts
# install: the GDAL plugin and its colour tables):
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
if(VARNOLT_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
endif()

include(CPack)
