#!/usr/bin/env python3
"""Draws the program's icon, 32 x 32 in the 16 colours of the standard palette, as ui/resources/varnolt.xpm:
a globe with its grid of latitudes and longitudes and, in front of it, a sheet holding a table. The PNG
and ICO files beside it are made from the XPM by tools/make_icon.sh."""
import math
import pathlib

PALETTE = {  # the 16 colours of the standard palette that the icon may use
    ".": "None", "k": "#000000", "r": "#800000", "g": "#008000", "o": "#808000", "n": "#000080",
    "p": "#800080", "t": "#008080", "s": "#C0C0C0", "d": "#808080", "R": "#FF0000", "G": "#00FF00",
    "Y": "#FFFF00", "B": "#0000FF", "M": "#FF00FF", "C": "#00FFFF", "w": "#FFFFFF",
}
SIZE = 32


def land(x, y):
    # Three blobs of land, in the globe's own coordinates (-1..1).
    blobs = [(-0.35, -0.35, 0.32), (0.25, 0.05, 0.28), (-0.2, 0.45, 0.22), (0.5, -0.5, 0.15)]
    return any((x - bx) ** 2 + (y - by) ** 2 < r * r for bx, by, r in blobs)


def draw():
    img = [["." for _ in range(SIZE)] for _ in range(SIZE)]
    cx, cy, radius = 13.5, 13.5, 12.8
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = (x - cx) / radius, (y - cy) / radius
            d = math.hypot(dx, dy)
            if d > 1.0:
                continue
            if d > 0.9:
                img[y][x] = "n"
                continue
            colour = "G" if land(dx, dy) else "B"
            if d < 0.9 and colour == "G" and dx + dy > 0.4:
                colour = "g"
            # Latitude circles as straight lines and longitudes as ellipses, as on a globe seen from the side.
            lat_line = any(abs(dy - k) < 0.045 for k in (-0.5, 0.0, 0.5))
            w = math.sqrt(max(0.0, 1 - dy * dy))
            lon_line = any(abs(dx - k * w) < 0.05 for k in (-0.55, 0.0, 0.55))
            if lat_line or lon_line:
                colour = "C"
            img[y][x] = colour
    # The sheet with its table: a white page with a grey edge, a header row and rows of cells.
    left, top, right, bottom = 17, 15, 30, 30
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            img[y][x] = "k" if edge else "w"
    for x in range(left + 1, right):
        img[top + 1][x] = "n"
        img[top + 2][x] = "n"
    for y in range(top + 4, bottom, 3):
        for x in range(left + 2, right - 1):
            img[y][x] = "d" if x not in (left + 5, left + 9) else "w"
    # Shadow of the sheet.
    for y in range(top + 1, min(bottom + 2, SIZE)):
        if right + 1 < SIZE:
            img[y][right + 1] = "d"
    for x in range(left + 1, min(right + 2, SIZE)):
        if bottom + 1 < SIZE:
            img[bottom + 1][x] = "d"
    return img


def main():
    img = draw()
    used = sorted({c for row in img for c in row})
    lines = ["/* XPM */", "static const char* const varnolt_xpm[] = {",
             f'"{SIZE} {SIZE} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    lines += [f'"{"".join(row)}"{"," if i < SIZE - 1 else ""}' for i, row in enumerate(img)]
    lines.append("};")
    out = pathlib.Path(__file__).resolve().parent.parent / "ui" / "resources" / "varnolt.xpm"
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
