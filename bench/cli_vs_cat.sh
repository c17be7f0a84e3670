#!/usr/bin/env bash
# One varnolt-convert run on a regular 288 x 180 grid against `cat` writing the same table bytes to a file,
# both timed by hyperfine in one go. Prints the ratio of the medians (goal: at most 1.5).
#   bench/cli_vs_cat.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tool="$build/bin/varnolt-convert"
generator="$build/bin/make_sample_grid"
for program in "$tool" "$generator"; do
    [[ -x "$program" ]] || { echo "missing $program: build first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian package hyperfine)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-cli-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$generator" grid.epr
"$tool" -q -o expected.txt grid.epr
echo "input $(stat -c %s grid.epr) bytes, table $(stat -c %s expected.txt) bytes"

hyperfine --style basic --warmup 20 --runs "${RUNS:-300}" --export-csv times.csv \
    -n cat "cat expected.txt > cat-out.txt" \
    -n varnolt-convert "'$tool' -q -f -o tool-out.txt grid.epr"
cmp expected.txt cat-out.txt
cmp expected.txt tool-out.txt

median() { awk -F, -v name="$1" '$1 == name { print $4 }' times.csv; }
awk -v tool="$(median varnolt-convert)" -v cat="$(median cat)" 'BEGIN {
    printf "median: varnolt-convert %.2f ms, cat %.2f ms\n", tool * 1000, cat * 1000
    printf "varnolt-convert / cat = %.2f (goal: at most 1.5)\n", tool / cat
}'
