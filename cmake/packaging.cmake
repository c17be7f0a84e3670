# The Debian package of the Linux build, made by CPack from the install() rules of every part (the
# desktop program, its menu entry and icon, varnolt-convert and its man page, and whatever other parts
# install: the GDAL plugin and its colour tables, the Python module varnolt):
#   cmake --build build && (cd build && cpack -G DEB)      ->  build/varnolt_<version>_amd64.deb
# tools/package.sh builds it, checks its contents and runs lintian on it.

# The Maintainer field, also written into the changelog and the copyright file: set it when configuring
# (-DVARNOLT_PACKAGE_MAINTAINER="Name <address>").
set(VARNOLT_DEFAULT_MAINTAINER "Varnolt Converter Maintainers <maintainers@varnolt.org>")
set(VARNOLT_PACKAGE_MAINTAINER "${VARNOLT_DEFAULT_MAINTAINER}"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
# An address on this machine reaches no one (a build configured with an earlier default keeps that one).
if(VARNOLT_PACKAGE_MAINTAINER MATCHES "@localhost>?$")
  set_property(CACHE VARNOLT_PACKAGE_MAINTAINER PROPERTY VALUE "${VARNOLT_DEFAULT_MAINTAINER}")
endif()

set(CPACK_PACKAGE_NAME varnolt)
set(CPACK_PACKAGE_VENDOR "Varnolt Converter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of TOMS and OMI gridded text files to point tables")
# One string (separate arguments would be joined by ";"), in lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Varnolt Converter turns the level-3 gridded text files of the TOMS and OMI\n"
       "satellite instruments (ozone, aerosol, reflectivity and UV grids) into\n"
       "tab-separated point tables of ID, longitude, latitude and value, optionally\n"
       "cut to a longitude/latitude box and without fill values. It has a desktop\n"
       "program (varnolt) and a command-line tool for batches (varnolt-convert),\n"
       "which also writes NetCDF cubes and site series, and a GDAL plugin that lets\n"
       "GDAL programs read the grids.")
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
# The GDAL programs that read the grids through the plugin and turn the tables into GIS layers.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gdal-bin")

# What Debian asks of every package beside the programs: the copyright file (MIT) and the changelog (gzip -9n,
# as for the man pages) in /usr/share/doc/varnolt, and the note that varnolt-convert is static on purpose.
set(VARNOLT_DEBIAN_FOLDER ${CMAKE_BINARY_DIR}/debian)
# The copyright file holds the licence (LICENSE, from its permission notice on: the copyright line stands
# in its own field) and the notes on what the programs bundle (packaging/bundled-licences.txt), as
# continuation lines: each line indented by a blank, an empty line as " .".
function(varnolt_debian_field_text variable file)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # (twice: two empty lines in a row share the line end between them)
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" permission)
string(SUBSTRING "${licence}" ${permission} -1 licence)
file(WRITE ${CMAKE_BINARY_DIR}/debian/licence-notice.txt "${licence}")
varnolt_debian_field_text(VARNOLT_LICENCE_TEXT ${CMAKE_BINARY_DIR}/debian/licence-notice.txt)
varnolt_debian_field_text(VARNOLT_BUNDLED_LICENCES ${PROJECT_SOURCE_DIR}/packaging/bundled-licences.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/packaging/bundled-licences.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${VARNOLT_DEBIAN_FOLDER}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${VARNOLT_DEBIAN_FOLDER}/changelog @ONLY)
varnolt_gzip(${VARNOLT_DEBIAN_FOLDER}/changelog ${VARNOLT_DEBIAN_FOLDER}/changelog.gz)
install(FILES ${VARNOLT_DEBIAN_FOLDER}/copyright ${VARNOLT_DEBIAN_FOLDER}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnolt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME varnolt)

include(CPack)
