#!/usr/bin/env bash
# Time series against tables: a year of daily 288 x 180 ozone grids (365 by default) converted to tables
# with -j 1 and -j 2, written as one cube with --cube at the same -j, and followed at one site with --site,
# all timed by hyperfine in one go; then the cube written with the files read ahead on a second thread is
# compared byte for byte with the one written on one thread; then the peak memory (/usr/bin/time -v) of a
# cube of 10 days and of the year. Goals: the cube at most 1.5 times its tables at the same -j, the site
# series at most 0.5 times the tables, the year's peak memory at most 2 times that of 10 days.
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
require_command taskset util-linux
require_command cc gcc

enter_scratch series-bench
mkdir grids
"$generator" grids 2005 "$days"
echo "$days daily grids, $(du -sh grids | cut -f1); $(nproc) processors"

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv times.csv \
    --prepare "rm -rf out cube.nc series.csv; sync" \
    -n tables1 "'$tool' -q -j 1 -d out grids/*.ept" \
    -n cube1 "'$tool' -q -j 1 --cube cube.nc grids/*.ept" \
    -n tables2 "'$tool' -q -j 2 -d out grids/*.ept" \
    -n cube2 "'$tool' -q -j 2 --cube cube.nc grids/*.ept" \
    -n site "'$tool' -q --site 52.1,5.18 -o series.csv grids/*.ept"
echo "series: $(wc -l < series.csv) lines"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' times.csv; }
awk -v t1="$(median tables1)" -v c1="$(median cube1)" -v t2="$(median tables2)" -v c2="$(median cube2)" \
    -v site="$(median site)" 'BEGIN {
    printf "median: tables -j 1 %.3f s, cube -j 1 %.3f s, tables -j 2 %.3f s, cube -j 2 %.3f s, site %.3f s\n",
        t1, c1, t2, c2, site
    printf "cube / tables at -j 1 = %.2f, at -j 2 = %.2f (goal: at most 1.5)\n", c1 / t1, c2 / t2
    printf "site / tables -j 1 = %.2f (goal: at most 0.5)\n", site / t1
}'

# The cube's history holds the time of the run and its command line: the same command, run once with
# both processors (the files read ahead) and once bound to one (read in turn, as with -j 1), at one time.
printf '#include <time.h>\ntime_t time(time_t* t) {\n    if (t) *t = 1136073600;\n    return 1136073600;\n}\n' \
    >fixed_time.c
cc -shared -fPIC -o fixed_time.so fixed_time.c
mkdir ahead inturn
(cd ahead && LD_PRELOAD="$work/fixed_time.so" "$tool" -q --cube cube.nc ../grids/*.ept)
(cd inturn && LD_PRELOAD="$work/fixed_time.so" taskset -c 0 "$tool" -q --cube cube.nc ../grids/*.ept)
cmp ahead/cube.nc inturn/cube.nc
echo "cube read ahead on a second thread and cube read in turn: the same $(wc -c < ahead/cube.nc) bytes"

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
