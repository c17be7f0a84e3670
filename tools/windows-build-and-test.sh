#!/usr/bin/env bash
# The Windows part of ./test.sh: cross-builds the conversion library, varnolt-convert.exe and their tests
# with mingw-w64 (build-win/, cmake/toolchain-mingw-w64.cmake), checks that the program needs no DLL but
# those of Windows, runs the tests under Wine through CTest, compares the tables the Windows tool writes
# for the sample with those of the Linux tool, byte for byte, and installs, runs and uninstalls the MSI:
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
cmake --build build-win -j "$jobs" --target varnolt-convert conversion_tests cli_tests msi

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

echo "== the MSI installs, its programs run, and it uninstalls without a trace"
msis=(build-win/varnolt-*-x64.msi)
[[ -f "${msis[0]}" ]] || { echo "no MSI in build-win/" >&2; exit 1; }
msi="$root/${msis[0]}"
windows_name() { printf 'Z:%s' "${1//\//\\}"; }
folder="$WINEPREFIX/drive_c/Program Files/Varnolt Converter"
# The Start menu of all users, or, as Wine places it, of the installing user.
menu_entries=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Varnolt Converter.lnk"
              "$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Varnolt Converter.lnk")
# (An installation left by an earlier run that stopped half-way is removed first.)
[[ ! -e "$folder" ]] || tools/wine-run.sh msiexec /x "$(windows_name "$msi")" /qn || true
tools/wine-run.sh msiexec /i "$(windows_name "$msi")" /qn
installed=(varnolt-convert.exe doc/varnolt-convert.txt)
if [[ -f build-win/bin/varnolt.exe ]]; then
    installed+=(varnolt.exe doc/varnolt.txt)
    [[ -f "${menu_entries[0]}" || -f "${menu_entries[1]}" ]] || { echo "the Start-menu entry is missing" >&2; exit 1; }
fi
for file in "${installed[@]}"; do
    [[ -f "$folder/$file" ]] || { echo "the MSI did not install $file" >&2; exit 1; }
done
echo "installed: $(cd "$folder" && find . -type f | sort | tr '\n' ' ')"
(cd "$scratch" && "$root/tools/wine-run.sh" 'C:\Program Files\Varnolt Converter\varnolt-convert.exe' -q -f \
    -o installed.txt "données du jour.epr")
"$linux_tool" -q -f -o "$scratch/linux.txt" examples/sample_day001.epr
cmp "$scratch/linux.txt" "$scratch/installed.txt" || { echo "the installed tool wrote other bytes" >&2; exit 1; }
grep -q "varnolt-convert - convert TOMS grid files" "$folder/doc/varnolt-convert.txt" ||
    { echo "the installed manual is not the man page" >&2; exit 1; }
tools/wine-run.sh msiexec /x "$(windows_name "$msi")" /qn
if [[ -e "$folder" || -e "${menu_entries[0]}" || -e "${menu_entries[1]}" ]]; then
    echo "uninstalling left files: $(find "$folder" "${menu_entries[@]}" 2>/dev/null | tr '\n' ' ')" >&2
    exit 1
fi
echo "the MSI installed ${#installed[@]} files, the installed tool wrote the Linux tool's bytes, and uninstalling removed them"
