#!/usr/bin/env bash
# Installs what building, running and testing need (tools/packages.txt and tools/test-packages.txt)
# where missing, builds everything into build/ and runs every test through CTest; then makes
# and checks the Debian package, cross-builds the Windows tool and runs its tests under Wine, and runs the
# sanitizer build and the fuzz pass.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./tools/setup.sh packages.txt test-packages.txt

jobs="$(nproc 2>/dev/null || echo 2)"

echo "== format check"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_BUILD_TESTS=ON -DVARNOLT_BUILD_BENCH=ON
cmake --build build -j "$jobs"

echo "== tests"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$jobs"
./tools/package.sh build
./tools/windows-build-and-test.sh build
./tools/sanitize-and-fuzz.sh
