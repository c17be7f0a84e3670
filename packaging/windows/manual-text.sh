#!/usr/bin/env bash
# A man page as plain ASCII text with Windows line ends and no word broken across lines (-rHY=0), for
# the Windows installer:
#   packaging/windows/manual-text.sh PAGE.1 OUT.txt [GROFF_OPTIONS...]
# (varnolt-convert's page takes -rvarnolt-windows=1: the Windows manual, made from the same page).
set -euo pipefail
page="$1"
out="$2"
shift 2
# GROFF_NO_SGR=1 -P-bou: no escape sequences, no overstriking for bold or underline.
# Lines are set flush left (.ad l after .TH), not justified: a stretched blank inside a command or a
# pattern would change what a reader copies.
sed '/^\.TH /a .ad l' "$page" | GROFF_NO_SGR=1 groff -t -man -Tascii -P-bou -rHY=0 "$@" - |
    sed 's/$/\r/' >"$out.part"
mv "$out.part" "$out"
