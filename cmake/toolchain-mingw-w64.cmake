# Cross build of the conversion library, varnolt-convert and their tests for 64-bit Windows, with Debian's
# mingw-w64 compilers (POSIX threads) and GoogleTest from Debian's sources; the test programs run under
# Wine. tools/windows-build-and-test.sh uses it:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program self-contained: the C++ runtime, libgcc and winpthread linked in, so that nothing but
# the DLLs of Windows itself is needed beside it; symbols stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")

# Test programs (and GoogleTest's discovery of their tests) run through Wine, in a prefix of this build.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wine")

# Only what is plain C++ or Win32: the desktop program is the native window (ui/win32), not the Qt one;
# no GDAL plugin, no NetCDF writer, no benchmarks.
set(VARNOLT_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks")
set(VARNOLT_BUILD_GDAL OFF CACHE BOOL "Build the GDAL plugin")
set(VARNOLT_BUILD_NETCDF OFF CACHE BOOL "Build the NetCDF writer")

# GoogleTest lists the tests of each program when CTest starts rather than at the end of its build, so
# that a slow start of Wine cannot fail the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
