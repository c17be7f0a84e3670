#!/usr/bin/env python3
"""Checks that each wing of conversion/ includes only itself and the wings below it.

    tools/check_wings.py [SOURCE_DIR]

The wings, lowest first, are named in WINGS; a file of conversion/ outside every wing, or an include
that runs back up to a higher wing, is reported and makes the exit status 1.
"""
import os
import re
import sys

WINGS = ["base", "grid", "files", "product", "table", "series"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "conversion")
    faults = []
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            shown = os.path.relpath(path, os.path.dirname(root))
            wing = os.path.relpath(folder, root).split(os.sep)[0]
            if wing not in WINGS:
                faults.append(f"{shown}: in no wing of conversion/ ({', '.join(WINGS)})")
                continue
            with open(path, encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                target = included.split("/")[0] if "/" in included else wing
                if target not in WINGS:
                    faults.append(f"{shown}: includes \"{included}\", which names no wing")
                elif WINGS.index(target) > WINGS.index(wing):
                    faults.append(f"{shown}: includes \"{included}\" of {target}/, above {wing}/")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes against the wings' order" if faults else "the wings include downwards only")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
