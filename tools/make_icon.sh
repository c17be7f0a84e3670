#!/usr/bin/env bash
# Redraws the program's icon: ui/resources/varnolt.xpm (by make_icon.py), then the PNG that the Linux
# install puts where desktops look for icons and the ICO that Windows builds put into the program file.
# Needs python3 and ImageMagick; the results are kept in the repository, so builds need neither.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
python3 tools/make_icon.py
convert ui/resources/varnolt.xpm -define png:color-type=3 ui/resources/varnolt.png
convert ui/resources/varnolt.xpm -colors 16 ui/resources/varnolt.ico
