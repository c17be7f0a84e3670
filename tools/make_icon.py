#!/usr/bin/env python3
"""Draws the program's icon, 32 x 32 in the 16 colours of the standard palette: a globe with its grid of
latitudes and longitudes and, in front of it, a sheet holding a table. From that one drawing it writes, in
ui/resources/ (or the folder given):
  varnolt.xpm  the drawing itself, for the Qt window;
  varnolt.png  32 x 32, for the desktop entry of the Linux install;
  varnolt.ico  16, 24, 32, 48 and 256 pixels in 32-bit colour, for the Win32 window's program files and
               the MSI: 16 to 48 the 32-pixel drawing scaled, pixel for pixel; 256 the same design drawn
               at that size, with lines and edges a few pixels wide (as PNG, as Windows keeps it; the
               others as bitmaps).
tools/check_icon.py checks the ICO's images and that the files are what this script writes."""
import math
import pathlib
import struct
import sys
import zlib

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


def draw(size=SIZE):
    """The design at size x size pixels. Places are in units of the 32-pixel drawing (a pixel's centre at
    its index); at 32 every line and edge is one pixel wide, at a larger size `line` units wide, so that
    the lines stay thin and the details sharp rather than blown up."""
    scale = size / SIZE
    unit = 1.0 / scale  # one pixel of this size, in units of the 32-pixel drawing
    line = 1.0 if size == SIZE else 3 * unit  # the width of a line or edge
    img = [["." for _ in range(size)] for _ in range(size)]
    cx, cy, radius = 13.5, 13.5, 12.8
    # The globe's rim, the latitude circles and the longitude ellipses, in the globe's own coordinates.
    rim = 0.9 if size == SIZE else 1.0 - 1.5 * line / radius
    lat_width = 0.045 if size == SIZE else 0.5 * line / radius
    lon_width = 0.05 if size == SIZE else 0.5 * line / radius
    for py in range(size):
        for px in range(size):
            x, y = (px + 0.5) * unit - 0.5, (py + 0.5) * unit - 0.5
            dx, dy = (x - cx) / radius, (y - cy) / radius
            d = math.hypot(dx, dy)
            if d > 1.0:
                continue
            if d > rim:
                img[py][px] = "n"
                continue
            colour = "G" if land(dx, dy) else "B"
            if colour == "G" and dx + dy > 0.4:
                colour = "g"
            # Latitude circles as straight lines and longitudes as ellipses, as on a globe seen from the side.
            lat_line = any(abs(dy - k) < lat_width for k in (-0.5, 0.0, 0.5))
            w = math.sqrt(max(0.0, 1 - dy * dy))
            lon_line = any(abs(dx - k * w) < lon_width for k in (-0.55, 0.0, 0.55))
            if lat_line or lon_line:
                colour = "C"
            img[py][px] = colour

    def fill(x0, y0, x1, y1, colour):
        """The pixels whose centres lie in the box from the start of unit x0, y0 to the end of x1, y1."""
        for py in range(size):
            y = (py + 0.5) * unit - 0.5
            if not y0 - 0.5 <= y < y1 + 0.5:
                continue
            for px in range(size):
                x = (px + 0.5) * unit - 0.5
                if x0 - 0.5 <= x < x1 + 0.5:
                    img[py][px] = colour

    # The sheet with its table: a white page with a black edge, a header row and rows of cells with two
    # column gaps, and its shadow to the right and below.
    left, top, right, bottom = 17, 15, 30, 30
    edge = line - 1  # the edge's width past the first unit (0 at 32 pixels)
    fill(left + 1, top + 1, min(right + 1, SIZE - 1), min(bottom + 1, SIZE - 1), "d")
    fill(left, top, right, bottom, "k")
    fill(left + edge + 0.5 if size != SIZE else left + 1, top + edge + 0.5 if size != SIZE else top + 1,
         right - edge - 0.5 if size != SIZE else right - 1, bottom - edge - 0.5 if size != SIZE else bottom - 1,
         "w")
    fill(left + 1, top + 1, right - 1, top + 2, "n")
    for y in range(top + 4, bottom, 3):
        if size == SIZE:
            fill(left + 2, y, right - 2, y, "d")
        else:
            fill(left + 2, y - 0.5 + unit, right - 2, y + 0.5 - unit, "d")
        for gap in (left + 5, left + 9):
            fill(gap, y, gap, y, "w")
    return img


ICON_SIZES = (16, 24, 32, 48, 256)


def rgba(img, size):
    """The drawing scaled to size x size (each pixel from the nearest one of the drawing), as rows of
    (red, green, blue, alpha) from the top."""
    drawn = len(img)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            colour = PALETTE[img[y * drawn // size][x * drawn // size]]
            if colour == "None":
                row.append((0, 0, 0, 0))
            else:
                row.append((int(colour[1:3], 16), int(colour[3:5], 16), int(colour[5:7], 16), 255))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(rows):
    """An icon's bitmap: the header (twice the height: colour and mask), BGRA rows from the bottom, and the
    mask of 1-bit rows padded to 4 bytes (0: drawn; the alpha decides)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + colour + mask


def ico(img):
    large = draw(256)
    images = [png(rgba(large, size)) if size == 256 else bitmap(rgba(img, size)) for size in ICON_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(ICON_SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def xpm(img):
    used = sorted({c for row in img for c in row})
    lines = ["/* XPM */", "static const char* const varnolt_xpm[] = {",
             f'"{SIZE} {SIZE} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    lines += [f'"{"".join(row)}"{"," if i < SIZE - 1 else ""}' for i, row in enumerate(img)]
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "ui" / "resources"
    img = draw()
    (folder / "varnolt.xpm").write_text(xpm(img))
    (folder / "varnolt.png").write_bytes(png(rgba(img, SIZE)))
    (folder / "varnolt.ico").write_bytes(ico(img))


if __name__ == "__main__":
    main()
