#!/usr/bin/env bash
# Text files joined into one, a blank line between them, with Windows line ends, for the Windows
# installer (the licence and what the programs bundle; a manual, alone):
#   packaging/windows/windows-text.sh OUT.txt FILE...
set -euo pipefail
out="$1"
shift
first=1
for file in "$@"; do
    ((first)) || echo
    first=0
    cat "$file"
done | sed 's/$/\r/' >"$out.part"
mv "$out.part" "$out"
