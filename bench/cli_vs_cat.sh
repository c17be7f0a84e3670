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

# rounds LABEL FLOOR FLOOR_COMMAND TOOL_COMMAND [HYPERFINE OPTIONS]: three rounds of the floor against the
# tool, each round's medians and ratio, then the median ratio of the three.
rounds() {
    local label="$1" floor="$2" floor_command="$3" tool_command="$4" ratios=() round ratio
    shift 4
    for round in 1 2 3; do
        hyperfine "$@" --style none --warmup 30 --runs "$runs" --export-csv "$label$round.csv" \
            --prepare "rm -f $floor-out.txt" --prepare "rm -f tool-out.txt" \
            -n "$floor" "$floor_command" -n varnolt-convert "$tool_command" 2>/dev/null
        cmp expected.txt "$floor-out.txt"
        cmp expected.txt tool-out.txt
        local tool_median floor_median
        tool_median="$(median varnolt-convert "$label$round.csv")"
        floor_median="$(median "$floor" "$label$round.csv")"
        ratio="$(awk -v tool="$tool_median" -v floor="$floor_median" 'BEGIN { printf "%.2f", tool / floor }')"
        awk -v tool="$tool_median" -v floor="$floor_median" -v name="$floor" -v label="$label" \
            -v round="$round" -v ratio="$ratio" \
            'BEGIN { printf "%s round %d: median varnolt-convert %.2f ms, %s %.2f ms, ratio %s\n", label, round, tool * 1000, name, floor * 1000, ratio }'
        ratios+=("$ratio")
    done
    printf '%s\n' "${ratios[@]}" | sort -n |
        awk -v label="$label" -v name="$floor" 'NR == 2 { printf "%s: varnolt-convert / %s = %s (median of 3 rounds)\n", label, name, $1 }'
}

echo "goal: varnolt-convert at most 1.2 times cat"
rounds shell cat "cat expected.txt > cat-out.txt" "'$tool' -q -o tool-out.txt grid.epr"
# The same pair started without a shell (hyperfine -N), where `cp` stands for `cat`, which needs the shell
# for its redirection: a process started from a shell takes longer the more work it does, which blurs the
# ratio above.
rounds direct cp "cp expected.txt cp-out.txt" "$tool -q -o tool-out.txt grid.epr" -N
