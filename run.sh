#!/usr/bin/env bash
# Installs what building and running need (tools/packages.txt) where missing, builds into build/ and
# starts the desktop program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./tools/setup.sh packages.txt

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

# The desktop program needs a display; without one (e.g. over ssh) convert the sample instead.
if [[ -x build/bin/varnolt && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
    exec build/bin/varnolt
fi
if [[ -x build/bin/varnolt ]]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are not set): the desktop program cannot open its"
    echo "window, so the sample is converted with the command-line tool instead."
fi
out="${TMPDIR:-/tmp}/varnolt-sample.txt"
build/bin/varnolt-convert --force -o "$out" examples/sample_day001.epr
echo "Table of examples/sample_day001.epr written to $out ($(($(wc -l < "$out") - 1)) rows after the header)."
echo "Try also: build/bin/varnolt-convert --info examples/sample_day001.epr"
