# Sourced by the timing scripts after `set -euo pipefail`:
#   source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh" "${1:-}"
# sets `root` (the source tree) and `build` (BUILD_DIR, default build/), and gives the checks and the scratch
# folder every script starts with.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

# Every FILE given exists, or the script stops: the programs it runs must be built first.
require_built() {
    local file
    for file in "$@"; do
        [[ -e "$file" ]] || { echo "missing $file: build first" >&2; exit 2; }
    done
}

# COMMAND is on the PATH, or the script stops naming the Debian PACKAGE that brings it.
require_command() {
    command -v "$1" >/dev/null || { echo "$1 is missing (Debian package $2)" >&2; exit 2; }
}

# Makes a scratch folder named after NAME, removed when the script exits, and enters it.
enter_scratch() {
    work="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-$1.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}
