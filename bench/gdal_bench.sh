#!/usr/bin/env bash
# The speed of the TOMSGrid driver, both goals in one run:
#   1. build/bin/gdal_bench: GDALOpen and a RasterIO of the whole band of a regular 288 x 180 grid against
#      our own conversion pass of the same file (goal: at most 2 times);
#   2. hyperfine: gdal_translate of that grid to GeoTIFF as a whole process against gdal_translate of the
#      same grid from a GeoTIFF (goal: at most 1.5 times), in three rounds; each round's ratio of the
#      medians is printed, then the median of the three.
# The plugin is taken from BUILD_DIR/lib through GDAL_DRIVER_PATH, for both commands alike.
#   bench/gdal_bench.sh [BUILD_DIR]      (default: build; RUNS=100 runs per command and round)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh" "${1:-}"
generator="$build/bin/make_sample_grid"
runs="${RUNS:-100}"
require_built "$build/bin/gdal_bench" "$generator" "$build/lib/gdal_TOMSGrid.so"
require_command hyperfine hyperfine
require_command gdal_translate gdal-bin

echo "== GDALOpen + RasterIO against the conversion pass"
"$build/bin/gdal_bench" --benchmark_min_time=1

echo "== gdal_translate to GeoTIFF: from the grid against from a GeoTIFF"
export GDAL_DRIVER_PATH="$build/lib"
enter_scratch gdal-bench
"$generator" grid.epr
gdal_translate -q grid.epr grid.tif

median() { awk -F, -v name="$1" '$1 == name { print $4 }' "$2"; }
ratios=()
for round in 1 2 3; do
    hyperfine --style none --warmup 10 --runs "$runs" --export-csv "round$round.csv" \
        --prepare "rm -f from-tif.tif" --prepare "rm -f from-grid.tif" \
        -n from-geotiff "gdal_translate -q grid.tif from-tif.tif" \
        -n from-grid "gdal_translate -q grid.epr from-grid.tif" 2>/dev/null
    grid="$(median from-grid "round$round.csv")"
    tif="$(median from-geotiff "round$round.csv")"
    ratio="$(awk -v a="$grid" -v b="$tif" 'BEGIN { printf "%.2f", a / b }')"
    awk -v a="$grid" -v b="$tif" -v round="$round" -v ratio="$ratio" \
        'BEGIN { printf "round %d: median from the grid %.2f ms, from a GeoTIFF %.2f ms, ratio %s\n", round, a * 1000, b * 1000, ratio }'
    ratios+=("$ratio")
done
printf '%s\n' "${ratios[@]}" | sort -n |
    awk 'NR == 2 { printf "gdal_translate from the grid / from a GeoTIFF = %s (median of 3 rounds; goal: at most 1.5)\n", $1 }'
