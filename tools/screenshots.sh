#!/usr/bin/env bash
# Shows the desktop program under Xvfb (with the twm window manager for the frames) and saves screenshots
# of what a person sees: the main window, the open dialog, the success message after converting the sample,
# the about box and the map of the sample, as build/screenshots/*.png. A check by eye of the layout and of
# every caption. (CTest map_window_screenshot checks the map window's pixels under Xvfb by itself.)
# When build-win/bin/varnolt.exe is there (tools/windows-build-and-test.sh), the Win32 window follows under
# Wine on a desktop of Wine's own: main window, success message and about box, as build/screenshots/win-*.png,
# and the main window once more at 144 pixels per inch.
# Needs a built build/bin/varnolt; installs xvfb, twm, xdotool, imagemagick and fonts-wine (the symbols of
# Wine's title bars) when they are missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
missing=()
for pkg in xvfb twm xdotool imagemagick fonts-wine; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]} > 0)); then
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
out="build/screenshots"
mkdir -p "$out"
work="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-shots.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp examples/sample_day001.epr "$work/"

cat > "$work/session.sh" <<SESSION
set -e
twm >/dev/null 2>&1 &
sleep 0.5
build/bin/varnolt &
pid=\$!
sleep 1.5
import -window root "$out/1-main.png"
wid=\$(xdotool search --name "Varnolt data converter" | head -1)
xdotool windowactivate --sync "\$wid" 2>/dev/null || true
xdotool windowfocus "\$wid"
xdotool type --delay 5 "$work/sample_day001.epr"
xdotool key alt+s; sleep 1
import -window root "$out/2-open-dialog.png"
xdotool key Escape; sleep 1
xdotool windowfocus "\$wid"; sleep 0.5
xdotool key alt+c; sleep 2
import -window root "$out/3-converted.png"
xdotool key Return; sleep 0.5
xdotool key alt+a; sleep 1
import -window root "$out/4-about.png"
xdotool key Return; sleep 0.5
xdotool key alt+m; sleep 2
import -window root "$out/5-map.png"
xdotool windowfocus "\$wid"; sleep 0.5
xdotool key alt+x; sleep 0.5
kill \$pid 2>/dev/null || true
SESSION
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/session.sh"
echo "screenshots in $out:"; ls "$out"
echo "table written: $(wc -l < "$work/sample_day001.txt") rows, header included"

# ---- the Win32 window under Wine
[[ -f build-win/bin/varnolt.exe ]] || exit 0
mkdir -p "$work/win"
cp examples/sample_day001.epr "$work/win/"
win_sample="Z:$(echo "$work/win/sample_day001.epr" | tr / '\\')"
win_output="${win_sample%.epr}.txt"
export WINEPREFIX="$PWD/build-win/wine"
cat > "$work/wine-session.sh" <<SESSION
set -e
export VARNOLT_WINE_DISPLAY="\$DISPLAY"
tools/wine-run.sh reg add 'HKCU\\Software\\Wine\\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
tools/wine-run.sh reg add 'HKCU\\Software\\Wine\\Explorer\\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
shot() { # dots per inch, then the pictures' names: main, message, about
    tools/wine-run.sh reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d "\$1" /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    tools/wine-run.sh build-win/bin/varnolt.exe &
    sleep 8
    xdotool mousemove 5 595
    import -window root "$out/\$2"
    [[ -n "\$3" ]] || { xdotool key alt+x; sleep 1; return; }
    xdotool type --delay 20 '$win_sample'
    xdotool key Tab Tab
    xdotool type --delay 20 '$win_output'
    xdotool key alt+c; sleep 4
    import -window root "$out/\$3"
    xdotool key Return; sleep 1
    xdotool key alt+a; sleep 2
    import -window root "$out/\$4"
    xdotool key Return; sleep 0.5
    xdotool key alt+x; sleep 1
}
rm -f "$work/win/sample_day001.txt"
shot 96 win-1-main.png win-2-converted.png win-3-about.png
shot 144 win-4-main-144dpi.png
tools/wine-run.sh reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
/usr/lib/wine/wineserver -k 2>/dev/null || true
SESSION
/usr/lib/wine/wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/wine-session.sh"
echo "Windows screenshots in $out:"; ls "$out" | grep '^win-'
echo "table written by varnolt.exe: $(wc -l < "$work/win/sample_day001.txt") rows, header included"
