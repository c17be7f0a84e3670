#!/usr/bin/env bash
# Installs whatever Debian packages of the given lists are missing (apt-get; sudo when not root).
#   tools/setup.sh [LIST...]    a list is a file of package names, one a line ("#" begins a comment); a
#                               name without a folder is a list in tools/; no list: tools/packages.txt
# ./run.sh installs what building and running need (packages.txt), ./test.sh that and what testing adds
# (test-packages.txt).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$@")
if ((${#lists[@]} == 0)); then
    lists=(packages.txt)
fi

missing=()
for list in "${lists[@]}"; do
    [[ "$list" == */* ]] || list="$here/$list"
    if [[ ! -r "$list" ]]; then
        echo "tools/setup.sh: cannot read the package list '$list'" >&2
        exit 2
    fi
    while read -r pkg _; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$list"
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
