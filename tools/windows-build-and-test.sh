#!/usr/bin/env bash
# The Windows part of ./test.sh: cross-builds the conversion library, varnolt-convert.exe and their tests
# with mingw-w64 (build-win/, cmake/toolchain-mingw-w64.cmake), checks that the program needs no DLL but
# those of Windows, runs the tests under Wine through CTest, and compares the tables the Windows tool
# writes for the sample with those of the Linux tool, byte for byte:
#   tools/windows-build-and-test.sh [LINUX_BUILD_DIR]      (default build/, for the Linux tool)
# Wine runs headless in a prefix of its own (build-win/wine), started once for the whole run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
linux_build="${1:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"

export WINEPREFIX="$root/build-win/wine"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineserver=/usr/lib/wine/wineserver

echo "== Windows cross build (build-win)"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    >/dev/null
# One Wine server for the whole run (test discovery during the build included), ended on the way out.
mkdir -p "$WINEPREFIX"
"$wineserver" -p 2>/dev/null || true  # (already running for this prefix: that one serves)
trap '"$wineserver" -k 2>/dev/null || true' EXIT
tools/wine-run.sh cmd /c exit 0 || true  # makes the prefix on first use
cmake --build build-win -j "$jobs" --target varnolt-convert conversion_tests cli_tests

echo "== varnolt-convert.exe needs only the DLLs of Windows"
exe=build-win/bin/varnolt-convert.exe
kind="$(file -b "$exe")"
echo "$kind"
[[ "$kind" == "PE32+ executable (console) x86-64"* ]] || { echo "$exe is not a 64-bit console program" >&2; exit 1; }
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)"
echo "$dlls" | tr '\n' ' '
echo
for dll in $dlls; do
    case "$dll" in
        kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll | ws2_32.dll) ;;
        *)
            echo "varnolt-convert.exe imports $dll, which Windows does not bring" >&2
            exit 1
            ;;
    esac
done

echo "== tests under Wine"
ctest --test-dir build-win --output-on-failure -j "$jobs"

echo "== the Windows tool's tables against the Linux tool's"
linux_tool="$linux_build/bin/varnolt-convert"
[[ -x "$linux_tool" ]] || { echo "no Linux tool in $linux_tool" >&2; exit 1; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-win.XXXXXX")"
trap 'rm -rf "$scratch"; "$wineserver" -k 2>/dev/null || true' EXIT
# A name with an accent and a blank, given on the command line as a Windows user types it.
cp examples/sample_day001.epr "$scratch/données du jour.epr"
cases=(
    ""
    "--west -10 --east 10 --south -5 --north 5 --ignore-999"
    "--decimal-separator , --drop-value 0"
    "--grid header"
    "--decode --drop-fill"
)
for options in "${cases[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    "$linux_tool" $options -q -f -o "$scratch/linux.txt" examples/sample_day001.epr
    # shellcheck disable=SC2086
    (cd "$scratch" && "$root/tools/wine-run.sh" "$root/$exe" $options -q -f "données du jour.epr")
    if ! cmp "$scratch/linux.txt" "$scratch/données du jour.txt"; then
        echo "the Windows tool wrote other bytes with options '$options'" >&2
        exit 1
    fi
    echo "same bytes ($(wc -c <"$scratch/linux.txt") bytes) with options '${options:-none}'"
done
