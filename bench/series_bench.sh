#!/usr/bin/env bash
# Time series against tables: a year of daily 288 x 180 ozone grids (365 by default) converted to tables
# with -j 1, written as one cube with --cube, and followed at one site with --site, all three timed by
# hyperfine in one go; then the peak memory (/usr/bin/time -v) of a cube of 10 days and of the year.
# Goals: the cube at most 2 times the tables, the site series at most 0.5 times, the year's peak memory
# at most 2 times that of 10 days.
#   bench/series_bench.sh [BUILD_DIR]      (default: build; DAYS=365 RUNS=5 to change the run)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh" "${1:-}"
tool="$build/bin/varnolt-convert"
generator="$build/bin/make_daily_grids"
days="${DAYS:-365}"
runs="${RUNS:-5}"
require_built "$tool" "$build/bin/varnolt-convert-cube" "$generator"  # the companion needs NetCDF
require_command hyperfine hyperfine
require_built /usr/bin/time  # Debian package time

enter_scratch series-bench
mkdir grids
"$generator" grids 2005 "$days"
echo "$days daily grids, $(du -sh grids | cut -f1); $(nproc) processors"

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv times.csv \
    --prepare "rm -rf out cube.nc series.csv; sync" \
    -n tables "'$tool' -q -j 1 -d out grids/*.ept" \
    -n cube "'$tool' -q --cube cube.nc grids/*.ept" \
    -n site "'$tool' -q --site 52.1,5.18 -o series.csv grids/*.ept"
echo "series: $(wc -l < series.csv) lines"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' times.csv; }
awk -v tables="$(median tables)" -v cube="$(median cube)" -v site="$(median site)" 'BEGIN {
    printf "median: tables -j 1 %.3f s, cube %.3f s, site %.3f s\n", tables, cube, site
    printf "cube / tables = %.2f (goal: at most 2)\n", cube / tables
    printf "site / tables = %.2f (goal: at most 0.5)\n", site / tables
}'

peak() {  # peak resident memory in KiB of a cube of the first $1 days
    local files
    files=$(ls grids/*.ept | head -n "$1")
    # shellcheck disable=SC2086
    /usr/bin/time -v "$tool" -q -f --cube peak.nc $files 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ { print $2 }'
}
few="$(peak 10)"
all="$(peak "$days")"
echo "cube of $days days: $(du -h peak.nc | cut -f1)"
awk -v few="$few" -v all="$all" -v days="$days" 'BEGIN {
    printf "peak memory: 10 days %d KiB, %d days %d KiB, ratio %.2f (goal: at most 2)\n", few, days, all, all / few
}'
