#!/usr/bin/env bash
# A man page as plain ASCII text with Windows line ends, for the Windows installer:
#   packaging/windows/manual-text.sh PAGE.1 OUT.txt
set -euo pipefail
# GROFF_NO_SGR=1 -P-bou: no escape sequences, no overstriking for bold or underline.
GROFF_NO_SGR=1 groff -t -man -Tascii -P-bou "$1" | sed 's/$/\r/' >"$2.part"
mv "$2.part" "$2"
