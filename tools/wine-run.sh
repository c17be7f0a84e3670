#!/usr/bin/env bash
# Runs a Windows program under Wine with no person at hand:
#   tools/wine-run.sh [--prefix DIR] PROGRAM.exe [ARGS...]
# The Wine prefix is DIR (default: $WINEPREFIX, else build-win/wine), made on first use. Mono and Gecko
# are not installed (no prompt), shortcuts that an installer makes stay inside the prefix (no menu entries
# on the Linux desktop), Wine's own messages are off, standard input is empty, and arguments are passed
# as UTF-8. Windows show on the X display VARNOLT_WINE_DISPLAY (an Xvfb of the test script); without it
# there is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${WINEPREFIX:-$root/build-win/wine}"
if [[ "${1:-}" == --prefix ]]; then
    prefix="$2"
    shift 2
fi
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
if [[ -n "${VARNOLT_WINE_DISPLAY:-}" ]]; then
    export DISPLAY="$VARNOLT_WINE_DISPLAY"
fi
wine=/usr/lib/wine/wine64
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@" </dev/null
