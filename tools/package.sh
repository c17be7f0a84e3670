#!/usr/bin/env bash
# Builds the Debian package from a finished build (default build/) with CPack and checks it:
#   tools/package.sh [BUILD_DIR]
# The package must hold the desktop program with its menu entry, icon, man page and the coastlines of its
# map, varnolt-convert with its man page, its --cube companion and, when the build made them, the GDAL
# plugin and its colour tables and the Python module varnolt, and the copyright file and changelog; its
# dependencies must come from the libraries the programs link (Qt for the window, NetCDF for the
# companion), with Python 3 and NumPy for the module; the tool and the Python module unpacked from it must
# run; and lintian must find no error in it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
[[ -f "$build/CPackConfig.cmake" ]] || { echo "no configured build in $build" >&2; exit 1; }

echo "== Debian package ($build)"
rm -f "$build"/varnolt_*_amd64.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1) || (cd "$build" && cpack -G DEB)
debs=("$build"/varnolt_*_amd64.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "cpack made no varnolt_<version>_amd64.deb" >&2; exit 1; }
deb="${debs[0]}"
echo "$deb"

failed=0
fail() {
    echo "package check failed: $*" >&2
    failed=1
}

fields="$(dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends Suggests)"
echo "$fields"
[[ "$(dpkg-deb -f "$deb" Package)" == varnolt ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Architecture)" == amd64 ]] || fail "architecture"
[[ "$(dpkg-deb -f "$deb" Section)" == science ]] || fail "section"
[[ "$deb" == */varnolt_"$(dpkg-deb -f "$deb" Version)"_amd64.deb ]] || fail "file name and version differ"
# One version: the package's, the tool's and the file VERSION's.
version="$(head -n 1 VERSION)"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package's version is not $version (VERSION)"
[[ "$("$build/bin/varnolt-convert" --version)" == "varnolt-convert $version" ]] || fail "--version is not $version"
[[ "$(dpkg-deb -f "$deb" Suggests)" == *gdal-bin* ]] || fail "Suggests lacks gdal-bin"
# CMake joins list items with ";": none may show in the text.
[[ "$(dpkg-deb -f "$deb" Description)" != *";"* ]] || fail "a ';' in the description"

listing="$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')"
expect=(/usr/bin/varnolt-convert /usr/share/man/man1/varnolt-convert.1.gz
        /usr/share/doc/varnolt/copyright /usr/share/doc/varnolt/changelog.gz)
depends="$(dpkg-deb -f "$deb" Depends)"
if [[ -x "$build/bin/varnolt" ]]; then
    expect+=(/usr/bin/varnolt /usr/share/applications/varnolt.desktop
             /usr/share/icons/hicolor/32x32/apps/varnolt.png /usr/share/man/man1/varnolt.1.gz
             /usr/share/varnolt/coastline/ne_110m_coastline.txt)
    # The window's libraries, found by dpkg-shlibdeps in the program itself, and its platform plugins.
    for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
        [[ ", $depends," == *", $dependency "* || ", $depends," == *", $dependency,"* ]] ||
            fail "Depends lacks $dependency: $depends"
    done
fi
# The --cube companion, linked with NetCDF, brings that library in.
if [[ -x "$build/bin/varnolt-convert-cube" ]]; then
    expect+=(/usr/libexec/varnolt/varnolt-convert-cube)
    [[ ", $depends," == *", libnetcdf"* ]] || fail "Depends lacks the NetCDF library: $depends"
fi
# The GDAL plugin travels with the package once the build makes it (its colour tables with it, by their
# own install rules; every installed file is compared below).
if [[ -n "$(find "$build" -name 'gdal_TOMSGrid.so' -not -path '*/_CPack_Packages/*' -print -quit)" ]]; then
    grep -q '/gdal_TOMSGrid\.so$' <<<"$listing" || fail "the GDAL plugin is missing"
fi
# The Python module, with the dist-info whose entry point registers the xarray backend, in Debian's folder
# of modules for its Python 3.
python_module=0
if [[ -n "$(find "$build/python/varnolt" -name '_varnolt.*.so' -print -quit 2>/dev/null)" ]]; then
    python_module=1
    site=/usr/lib/python3/dist-packages
    # The module's distribution carries the one version.
    expect+=("$site/varnolt/__init__.py" "$site/varnolt/_typing.py" "$site/varnolt/xarray_backend.py"
             "$site/varnolt/_varnolt.pyi" "$site/varnolt/py.typed"
             "$site/varnolt-$version.dist-info/METADATA" "$site/varnolt-$version.dist-info/entry_points.txt")
    grep -q "^$site/varnolt/_varnolt\.cpython-.*\.so$" <<<"$listing" || fail "the Python extension is missing"
    [[ ", $depends," == *", python3-numpy"* && ", $depends," == *", python3 (>= 3."* ]] ||
        fail "Depends lacks Python 3 and NumPy: $depends"
fi
for path in "${expect[@]}"; do
    grep -qx "$path" <<<"$listing" || fail "$path is missing"
done
# Nothing of the build's own (tests, benchmarks, static libraries, headers) goes in.
if grep -Eq '(_tests|_bench|\.a|\.h|/include/)$' <<<"$listing"; then
    fail "files of the build in the package: $(grep -E '(_tests|_bench|\.a|\.h|/include/)$' <<<"$listing")"
fi

# What the package installs runs: the tool, unpacked, converts the sample as the build's tool does.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-deb.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
# Every file that `cmake --install` puts in place is in the package, and nothing else.
DESTDIR="$scratch/installed" cmake --install "$build" --prefix /usr >/dev/null
installed="$(cd "$scratch/installed" && find . -type f -o -type l | sed 's|^\./|/|' | sort)"
packaged="$(cd "$scratch/root" && find . -type f -o -type l | sed 's|^\./|/|' | sort)"
[[ "$installed" == "$packaged" ]] || fail "the package and the installation differ: $(diff <(echo "$installed") <(echo "$packaged") || true)"
"$scratch/root/usr/bin/varnolt-convert" -q -o "$scratch/packaged.txt" examples/sample_day001.epr
"$build/bin/varnolt-convert" -q -o "$scratch/built.txt" examples/sample_day001.epr
cmp -s "$scratch/packaged.txt" "$scratch/built.txt" || fail "the packaged tool writes other bytes"
# The licence: MIT for the project's files, with the licence's text and the notes on what is bundled (the
# credit of Natural Earth's coastlines among them).
copyright="$scratch/root/usr/share/doc/varnolt/copyright"
if ! grep -qx 'License: MIT' "$copyright" || ! grep -q 'Permission is hereby granted' "$copyright" ||
    ! grep -q 'CLI11' "$copyright" || ! grep -q 'Made with Natural Earth' "$copyright"; then
    fail "the copyright file does not give the MIT licence and what the programs bundle"
fi
for page in "$scratch"/root/usr/share/man/man1/*.1.gz; do
    zcat "$page" | grep -q '^\.TH' || fail "$page is not a man page"
done

# The packaged module, and only it, serves xarray's engine "tomsgrid" through its entry point.
if ((python_module)); then
    PYTHONPATH="$scratch/root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, xarray as xr, varnolt
assert varnolt.__file__.startswith(sys.argv[1]), varnolt.__file__
assert "tomsgrid" in xr.backends.list_engines()
with xr.open_dataset(sys.argv[2], engine="tomsgrid") as ds:
    assert ds["reflectivity"].shape == (1, 180, 288)
' "$scratch/root/" examples/sample_day001.epr || fail "the packaged Python module does not open the sample"
fi

# Debian's own checks: an error fails the package (warnings are shown).
if command -v lintian >/dev/null; then
    echo "== lintian"
    lintian_output="$(lintian --no-cfg --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
    [[ -z "$lintian_output" ]] || echo "$lintian_output"
    ! grep -q '^E:' <<<"$lintian_output" || fail "lintian reports errors"
else
    fail "lintian is not installed (tools/setup.sh test-packages.txt installs it)"
fi

if ((failed)); then
    exit 1
fi
echo "package checks passed: $(wc -l <<<"$listing") entries"
