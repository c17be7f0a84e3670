#!/usr/bin/env bash
# Installs what building, running and testing need (tools/packages.txt and tools/test-packages.txt)
# where missing, builds everything into build/ and runs every test through CTest; then makes
# and checks the Debian package, cross-builds the Windows tool and runs its tests under Wine, and runs the
# sanitizer build and the fuzz pass.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Each part's length, printed at the end, shows where the time of a run goes.
timings=()
started=$SECONDS
took() {
    timings+=("$(printf '%5d s  %s' $((SECONDS - started)) "$1")")
    started=$SECONDS
}
trap 'printf "%s\n" "== time of each part" "${timings[@]}"' EXIT
./tools/setup.sh packages.txt test-packages.txt
took "set-up"

jobs="$(nproc 2>/dev/null || echo 2)"

echo "== format check"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror
took "format check"

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_BUILD_TESTS=ON -DVARNOLT_BUILD_BENCH=ON
cmake --build build -j "$jobs"
took "build"

echo "== tests"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$jobs"
took "tests"
./tools/package.sh build
took "Debian package"
./tools/windows-build-and-test.sh build
took "Windows build and tests"
./tools/sanitize-and-fuzz.sh
took "sanitizers and fuzzing"
