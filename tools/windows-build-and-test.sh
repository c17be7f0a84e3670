#!/usr/bin/env bash
# The Windows part of ./test.sh: cross-builds the conversion library, varnolt-convert.exe, the desktop
# program varnolt.exe (the Win32 window) and their tests with mingw-w64 (build-win/,
# cmake/toolchain-mingw-w64.cmake), checks that the programs need no DLL but those of Windows, runs the
# tests under Wine through CTest (the window's tests on an Xvfb display started here, Wine drawing its
# windows on a desktop of its own), compares the tables the Windows tool and the window write for the
# sample with those of the Linux tool, byte for byte, and installs, runs and uninstalls the MSI:
#   tools/windows-build-and-test.sh [LINUX_BUILD_DIR]      (default build/, for the Linux tool)
# The MSI is installed over an earlier version of itself, checked (files, manuals, licence, Start menu)
# and uninstalled. Wine runs in a prefix of its own (build-win/wine), started once for the whole run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
linux_build="${1:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"

export WINEPREFIX="$root/build-win/wine"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineserver=/usr/lib/wine/wineserver

scratch=""
xvfb_pid=""
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    [[ -n "$scratch" ]] && rm -rf "$scratch"
    return 0
}
trap cleanup EXIT

echo "== Windows cross build (build-win)"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    >/dev/null
# A display for the window's tests: Xvfb on the first free display number (CI has no display). It is
# there before Wine starts, so that Wine's desktop process draws on it.
display_file="$(mktemp "${TMPDIR:-/tmp}/varnolt-xvfb.XXXXXX")"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
done
[[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export VARNOLT_WINE_DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
rm -f "$display_file"
# One Wine server for the whole run (test discovery during the build included), ended on the way out.
mkdir -p "$WINEPREFIX"
"$wineserver" -p 2>/dev/null || true  # (already running for this prefix: that one serves)
tools/wine-run.sh cmd /c exit 0 || true  # makes the prefix on first use
# Windows on a Wine desktop of their own rather than as windows of the X display: no window manager is
# needed, and showing and hiding a window waits for none.
if ! grep -q '"Desktop"="Default"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    tools/wine-run.sh reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    tools/wine-run.sh reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
fi
cmake --build build-win -j "$jobs" --target varnolt-convert varnolt conversion_tests cli_tests command_tests \
    map_tests win32_window_tests msi

# A program of the given subsystem (console or GUI) that imports only DLLs that come with Windows.
check_program() {
    local exe="$1" subsystem="$2" kind dlls dll
    echo "== $(basename "$exe") is a 64-bit $subsystem program that needs only the DLLs of Windows"
    kind="$(file -b "$exe")"
    echo "$kind"
    [[ "$kind" == "PE32+ executable ($subsystem) x86-64"* ]] ||
        { echo "$exe is not a 64-bit $subsystem program" >&2; exit 1; }
    dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)"
    echo "$dlls" | tr '\n' ' '
    echo
    for dll in $dlls; do
        case "$dll" in
            kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll | ws2_32.dll | gdi32.dll | \
                comctl32.dll | comdlg32.dll) ;;
            *)
                echo "$exe imports $dll, which Windows does not bring" >&2
                exit 1
                ;;
        esac
    done
}
exe=build-win/bin/varnolt-convert.exe
check_program "$exe" console
check_program build-win/bin/varnolt.exe GUI

linux_tool="$linux_build/bin/varnolt-convert"
[[ -x "$linux_tool" ]] || { echo "no Linux tool in $linux_tool" >&2; exit 1; }
# The Linux tool's table of the sample, which the window's test compares its own with.
"$linux_tool" -q -f -o build-win/linux-sample-table.txt examples/sample_day001.epr

echo "== tests under Wine"
# Now and then Wine fails to start a program at all (no output, exit within 10 ms): a test that fails is
# run once more, so that such a start does not pass for a fault, while a real fault fails twice.
ctest --test-dir build-win --output-on-failure -j "$jobs" --repeat until-pass:2

echo "== the Windows tool's tables against the Linux tool's"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-win.XXXXXX")"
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
uninstall_versions() {
    tools/wine-run.sh reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '/^HKEY/ { if (name ~ /Varnolt Converter/) print version; name = ""; version = ""; next }
                          /DisplayName/ { name = $0 }
                          /DisplayVersion/ { version = $NF }
                          END { if (name ~ /Varnolt Converter/) print version }'
}
# The same installer under an earlier version is installed first and this one over it: afterwards the
# list of installed programs holds one entry, this version's.
version="$(sed -n 's/.* Version="\([0-9.]*\)".*/\1/p' build-win/msi/varnolt.wxs | head -n 1)"
[[ "$version" == "$(head -n 1 VERSION)" ]] || { echo "the MSI's version '$version' is not that of VERSION" >&2; exit 1; }
IFS=. read -r major minor patch <<<"$version"
if ((patch > 0)); then
    earlier="$major.$minor.$((patch - 1))"
elif ((minor > 0)); then
    earlier="$major.$((minor - 1)).0"
else
    earlier="$((major - 1)).0.0"
fi
sed "s/Version=\"$version\"/Version=\"$earlier\"/; s/Varnolt Converter $version/Varnolt Converter $earlier/" \
    build-win/msi/varnolt.wxs >build-win/msi/varnolt-earlier.wxs
(cd build-win/msi && wixl -a x64 -o "$scratch/varnolt-earlier.msi" varnolt-earlier.wxs)
tools/wine-run.sh msiexec /i "$(windows_name "$scratch/varnolt-earlier.msi")" /qn
[[ "$(uninstall_versions | tr '\n' ' ')" == "$earlier " ]] || { echo "the MSI $earlier did not install" >&2; exit 1; }
tools/wine-run.sh msiexec /i "$(windows_name "$msi")" /qn
versions="$(uninstall_versions | sort | tr '\n' ' ')"
[[ "$versions" == "$version " ]] ||
    { echo "installed programs after the upgrade: '$versions', not the version $version alone" >&2; exit 1; }
echo "the MSI $version replaced $earlier: one entry in the installed programs"
installed=(varnolt-convert.exe doc/varnolt-convert.txt LICENSE.txt)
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
manual="$folder/doc/varnolt-convert.txt"
grep -q "varnolt-convert - convert TOMS grid files" "$manual" ||
    { echo "the installed manual is not made from the man page" >&2; exit 1; }
# The Windows manual: --cube refused, no pipe into head, Windows' folder separator and devices, no POSIX
# signals or owners, and no word broken across lines.
if grep -q -e "--cube OUT.nc" -e "| head" -e "data/" -e "/dev/null" -e "SIGHUP" -e "owner" "$manual" ||
    ! grep -q 'data\\\*.ept' "$manual" || ! grep -q "Refused by the Windows tool" "$manual" ||
    ! grep -q "device (NUL)" "$manual"; then
    echo "the installed manual is the Linux man page, not the Windows manual" >&2
    exit 1
fi
for text in "$manual" "$folder/doc/varnolt.txt"; do
    [[ -f "$text" ]] || continue
    if grep -n -E '[A-Za-z]-'$'\r''?$' "$text"; then
        echo "$(basename "$text") breaks words across lines" >&2
        exit 1
    fi
done
grep -q "^MIT License" "$folder/LICENSE.txt" && grep -q "CLI11" "$folder/LICENSE.txt" ||
    { echo "the installed LICENSE.txt is not the MIT licence with what the programs bundle" >&2; exit 1; }
manual_entries=("varnolt-convert manual.lnk")
if [[ -f build-win/bin/varnolt.exe ]]; then
    manual_entries+=("Varnolt Converter manual.lnk")
    for manual_entry in "${manual_entries[@]}"; do
        [[ -f "$(dirname "${menu_entries[0]}")/$manual_entry" ||
           -f "$(dirname "${menu_entries[1]}")/$manual_entry" ]] ||
            { echo "the Start menu has no entry $manual_entry" >&2; exit 1; }
    done
fi

tools/wine-run.sh msiexec /x "$(windows_name "$msi")" /qn
leftovers=("$folder" "${menu_entries[@]}")
for manual_entry in "${manual_entries[@]}"; do
    leftovers+=("$(dirname "${menu_entries[0]}")/$manual_entry" "$(dirname "${menu_entries[1]}")/$manual_entry")
done
if [[ -n "$(find "${leftovers[@]}" -maxdepth 0 2>/dev/null || true)" ]]; then
    echo "uninstalling left files: $(find "${leftovers[@]}" 2>/dev/null | tr '\n' ' ')" >&2
    exit 1
fi
echo "the MSI installed ${#installed[@]} files, the installed tool wrote the Linux tool's bytes, and uninstalling removed them"
