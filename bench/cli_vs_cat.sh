#!/usr/bin/env bash
# One varnolt-convert run on a regular 288 x 180 grid against `cat` writing the same table bytes to a new
# file, both timed by hyperfine (the files of the previous run are removed before each run, untimed: both
# write a new file, and neither pays for replacing an old one). Runs of a few milliseconds are at the mercy of whatever else the machine does,
# so the pair is timed in three rounds; each round's ratio of the medians is printed, then the median of the
# three (goal: at most 1.2). Then the same without a shell, against `cp` (see below).
#   bench/cli_vs_cat.sh [BUILD_DIR]      (default: build; RUNS=300 runs per command and round)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh" "${1:-}"
tool="$build/bin/varnolt-convert"
generator="$build/bin/make_sample_grid"
runs="${RUNS:-300}"
require_built "$tool" "$generator"
require_command hyperfine hyperfine

enter_scratch cli-bench
"$generator" grid.epr
"$tool" -q -o expected.txt grid.epr
echo "input $(stat -c %s grid.epr) bytes, table $(stat -c %s expected.txt) bytes"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' "$2"; }
ratios=()
for round in 1 2 3; do
    hyperfine --style none --warmup 30 --runs "$runs" --export-csv "round$round.csv" \
        --prepare "rm -f cat-out.txt" --prepare "rm -f tool-out.txt" \
        -n cat "cat expected.txt > cat-out.txt" \
        -n varnolt-convert "'$tool' -q -o tool-out.txt grid.epr" 2>/dev/null
    cmp expected.txt cat-out.txt
    cmp expected.txt tool-out.txt
    ratio="$(awk -v tool="$(median varnolt-convert "round$round.csv")" -v cat="$(median cat "round$round.csv")" \
        'BEGIN { printf "%.2f", tool / cat }')"
    awk -v tool="$(median varnolt-convert "round$round.csv")" -v cat="$(median cat "round$round.csv")" \
        -v round="$round" -v ratio="$ratio" \
        'BEGIN { printf "round %d: median varnolt-convert %.2f ms, cat %.2f ms, ratio %s\n", round, tool * 1000, cat * 1000, ratio }'
    ratios+=("$ratio")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk 'NR == 2 { printf "varnolt-convert / cat = %s (median of 3 rounds; goal: at most 1.2)\n", $1 }'

# The same pair started without a shell (hyperfine -N), where `cp` stands for `cat`, which needs the shell
# for its redirection: a process started from a shell takes longer the more work it does, which blurs the
# ratio above.
direct=()
for round in 1 2 3; do
    hyperfine -N --style none --warmup 30 --runs "$runs" --export-csv "direct$round.csv" \
        --prepare "rm -f cp-out.txt" --prepare "rm -f tool-out.txt" \
        -n cp "cp expected.txt cp-out.txt" \
        -n varnolt-convert "$tool -q -o tool-out.txt grid.epr" 2>/dev/null
    cmp expected.txt cp-out.txt
    cmp expected.txt tool-out.txt
    ratio="$(awk -v tool="$(median varnolt-convert "direct$round.csv")" -v cp="$(median cp "direct$round.csv")" \
        'BEGIN { printf "%.2f", tool / cp }')"
    awk -v tool="$(median varnolt-convert "direct$round.csv")" -v cp="$(median cp "direct$round.csv")" \
        -v round="$round" -v ratio="$ratio" \
        'BEGIN { printf "without a shell, round %d: median varnolt-convert %.2f ms, cp %.2f ms, ratio %s\n", round, tool * 1000, cp * 1000, ratio }'
    direct+=("$ratio")
done
printf '%s\n' "${direct[@]}" | sort -n | awk 'NR == 2 { printf "without a shell: varnolt-convert / cp = %s (median of 3 rounds)\n", $1 }'
