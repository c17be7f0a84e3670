#!/usr/bin/env bash
# Redraws the program's icon: ui/resources/varnolt.xpm, varnolt.png and varnolt.ico, all from the one
# drawing of tools/make_icon.py (which needs python3 alone), then checks them with tools/check_icon.py.
# The results are kept in the repository, so builds need neither.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
python3 tools/make_icon.py
python3 tools/check_icon.py
