#!/usr/bin/env bash
# The reliability checks of ./test.sh:
#   1. every unit and window test built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#      and run through CTest, leaks counting as failures;
#   2. the libFuzzer targets built with clang 14 (build-fuzz/) and run over scratch copies of their seeds,
#      so that the repository is not changed: conversion_fuzz for about a minute over fuzz/corpus/, and
#      beside it, in turn, header_grid_fuzz, series_fuzz (dates, cube checks, site sampling) and (when
#      GDAL's development files are present) gdal_driver_fuzz for half a minute each over
#      fuzz/corpus-declared/.
# Options: FUZZ_SECONDS (default 60) sets the length of the first fuzz pass, FUZZ_SECONDS_MORE (default
# 30) that of each further one; FUZZ_SECONDS=0 skips them all.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"

jobs="$(nproc 2>/dev/null || echo 2)"
fuzz_seconds="${FUZZ_SECONDS:-60}"
more_seconds="${FUZZ_SECONDS_MORE:-30}"

echo "== sanitizer build (build-asan)"
# GCC warns falsely of maybe-uninitialized values when the sanitizers instrument optimised code (its
# manual says so, e.g. inside <regex>); the ordinary build keeps that warning. -O1 with line tables only
# (-g1) is what the sanitizers need for their reports and compiles in less than half the time of -O2 -g.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_SANITIZE=ON -DVARNOLT_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-asan -j "$jobs"

echo "== tests under the sanitizers"
# Any report ends the program with an error; leaks are reported at exit and fail the test.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="print_suppressions=0"
if [[ -f tools/lsan-suppressions.txt ]]; then
    # Only memory that system libraries keep for the life of the process (see the file).
    LSAN_OPTIONS+=":suppressions=$root/tools/lsan-suppressions.txt"
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j "$jobs"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

if [[ "$fuzz_seconds" == 0 ]]; then
    exit 0
fi

echo "== fuzz target (build-fuzz, clang 14)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DVARNOLT_BUILD_GUI=OFF -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target conversion_fuzz header_grid_fuzz series_fuzz
targets=(header_grid_fuzz series_fuzz)
if grep -q '^VARNOLT_BUILD_GDAL:BOOL=ON' build-fuzz/CMakeCache.txt; then
    cmake --build build-fuzz -j "$jobs" --target gdal_driver_fuzz
    targets+=(gdal_driver_fuzz)
fi

# conversion_fuzz runs beside the other targets, which take their turns: each pass is one process on one
# core, so a machine of two cores does both at once.
echo "== fuzz pass of ${fuzz_seconds} s over fuzz/corpus (conversion_fuzz, beside the passes below)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-fuzz.XXXXXX")"
first_pid=""
trap '[[ -n "$first_pid" ]] && kill "$first_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/first" "$scratch/more"
cp fuzz/corpus/* "$scratch/first/"
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"
first_log="$scratch/conversion_fuzz.log"
build-fuzz/bin/conversion_fuzz -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch/first" >"$first_log" 2>&1 &
first_pid=$!
status=""
if [[ "$jobs" -lt 2 ]]; then
    status=0
    wait "$first_pid" || status=$?
    first_pid=""
fi

for target in "${targets[@]}"; do
    echo "== fuzz pass of ${more_seconds} s of $target over fuzz/corpus-declared"
    rm -rf "${scratch:?}"/more/*
    cp fuzz/corpus-declared/* "$scratch/more/"
    if ! "build-fuzz/bin/$target" -max_total_time="$more_seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$scratch/more"; then
        echo "the fuzz pass of $target found a failure; the input that shows it is in $artifacts" >&2
        exit 1
    fi
done

echo "== the fuzz pass of conversion_fuzz, as it ended"
if [[ -z "$status" ]]; then
    status=0
    wait "$first_pid" || status=$?
    first_pid=""
fi
if [[ "$status" != 0 ]]; then
    cat "$first_log"
    echo "the fuzz pass found a failure; the input that shows it is in $artifacts" >&2
    exit 1
fi
tail -n 12 "$first_log"
