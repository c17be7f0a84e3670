#!/usr/bin/env bash
# Shows the desktop program under Xvfb (with the twm window manager for the frames) and saves screenshots
# of what a person sees: the main window, the open dialog, the success message after converting the sample,
# and the about box, as build/screenshots/*.png. A check by eye of the layout and of every caption.
# Needs a built build/bin/varnolt; installs xvfb, twm, xdotool and imagemagick when they are missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
missing=()
for pkg in xvfb twm xdotool imagemagick; do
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
xdotool key Escape; sleep 0.5
xdotool key alt+c; sleep 1
import -window root "$out/3-converted.png"
xdotool key Return; sleep 0.5
xdotool key alt+a; sleep 1
import -window root "$out/4-about.png"
xdotool key Return; sleep 0.5
xdotool key alt+x; sleep 0.5
kill \$pid 2>/dev/null || true
SESSION
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/session.sh"
echo "screenshots in $out:"; ls "$out"
echo "table written: $(wc -l < "$work/sample_day001.txt") rows, header included"
