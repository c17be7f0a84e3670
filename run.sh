#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the desktop program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./tools/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

if [[ -x build/bin/varnolt ]]; then
    exec build/bin/varnolt
fi
# Without the desktop program, convert the sample with the command-line tool.
out="${TMPDIR:-/tmp}/varnolt-sample.txt"
build/bin/varnolt-convert --force -o "$out" examples/sample_day001.epr
echo "table written to $out: $(($(wc -l < "$out") )) rows, header included"
