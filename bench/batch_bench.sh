#!/usr/bin/env bash
# A batch of regular 288 x 180 grids (500 by default) converted with -j 1 and -j 2, and the floor: one
# `cat` writing the same table bytes. All three timed by hyperfine in one go; prints the speed-up of -j 2
# over -j 1 (goal: at least 1.7 on 2 processors) and -j 2 against the floor (goal: at most 3), and the
# time per file of each.
#   bench/batch_bench.sh [BUILD_DIR]      (default: build; FILES=500 RUNS=5 to change the batch)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh" "${1:-}"
tool="$build/bin/varnolt-convert"
generator="$build/bin/make_sample_grid"
files="${FILES:-500}"
runs="${RUNS:-5}"
require_built "$tool" "$generator"
require_command hyperfine hyperfine

enter_scratch batch-bench
mkdir grids expected
"$generator" grid.epr
for ((i = 1; i <= files; ++i)); do
    name="$(printf 'day%03d' "$i")"
    cp grid.epr "grids/$name.ept"
done
"$tool" -q -d expected grids/*.ept
echo "$files grids, $(du -sh grids | cut -f1) in, $(du -sh expected | cut -f1) of tables out; $(nproc) processors"

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv times.csv \
    --prepare "rm -rf out cat-out.txt; sync" \
    -n cat "cat expected/*.txt > cat-out.txt" \
    -n "jobs1" "'$tool' -q -j 1 -d out grids/*.ept" \
    -n "jobs2" "'$tool' -q -j 2 -d out grids/*.ept"
diff -r expected out >/dev/null && echo "tables of the last run identical to the reference"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' times.csv; }
awk -v one="$(median jobs1)" -v two="$(median jobs2)" -v cat="$(median cat)" -v files="$files" 'BEGIN {
    printf "median: -j 1 %.3f s, -j 2 %.3f s, cat %.3f s\n", one, two, cat
    printf "per file: -j 1 %.2f ms, -j 2 %.2f ms, cat %.2f ms\n", one * 1000 / files, two * 1000 / files, cat * 1000 / files
    printf "-j 1 / -j 2 = %.2f (goal: at least 1.7)\n", one / two
    printf "-j 2 / cat = %.2f (goal: at most 3)\n", two / cat
}'
