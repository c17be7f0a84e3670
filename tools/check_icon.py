#!/usr/bin/env python3
"""Checks the program's icon files (run by CTest as icon_files):
  tools/check_icon.py [RESOURCES_FOLDER]      (default ui/resources)
The ICO holds exactly the images 16, 24, 32, 48 and 256 pixels square in 32-bit colour, each whole (a
bitmap of its size with its mask, or a PNG of its size), the 256-pixel image is drawn at its size rather
than the 32-pixel one enlarged, and the XPM, PNG and ICO are the bytes that tools/make_icon.py writes from
its one design."""
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib


def png_pixels(image):
    """The RGBA rows of a PNG of 8-bit RGBA whose rows are not filtered (as make_icon.py writes them)."""
    width, height = struct.unpack_from(">II", image, 16)
    data, at = b"", 8
    while at < len(image):
        length, kind = struct.unpack_from(">I4s", image, at)
        if kind == b"IDAT":
            data += image[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(data)
    stride = 1 + 4 * width
    if any(raw[y * stride] != 0 for y in range(height)):
        return None
    return [[raw[y * stride + 1 + 4 * x:y * stride + 5 + 4 * x] for x in range(width)] for y in range(height)]


def large_is_drawn(pixels, block):
    """Whether an image is more than a smaller one enlarged: enough of its blocks of block x block pixels
    (one pixel of the smaller image each) hold more than one colour, where a design's edges and lines
    fall inside a pixel of the smaller image."""
    size = len(pixels)
    mixed = 0
    for by in range(0, size, block):
        for bx in range(0, size, block):
            colours = {pixels[y][x] for y in range(by, by + block) for x in range(bx, bx + block)}
            mixed += len(colours) > 1
    return mixed >= (size // block) ** 2 // 10

root = pathlib.Path(__file__).resolve().parent.parent
folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "ui" / "resources"
failures = []

data = (folder / "varnolt.ico").read_bytes()
reserved, kind, count = struct.unpack_from("<HHH", data, 0)
if (reserved, kind) != (0, 1):
    failures.append("varnolt.ico is not an icon file")
sizes = []
for i in range(count):
    width, height, colours, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    size = width or 256
    sizes.append((size, bits))
    image = data[offset:offset + length]
    if len(image) != length or width != height:
        failures.append(f"image {i}: cut short or not square")
        continue
    if image.startswith(b"\x89PNG\r\n\x1a\n"):
        png_width, png_height, depth, colour_type = struct.unpack_from(">IIBB", image, 16)
        if (png_width, png_height, depth, colour_type) != (size, size, 8, 6):
            failures.append(f"image {i}: a PNG of {png_width} x {png_height}, not {size} square in RGBA")
        elif size == 256:
            pixels = png_pixels(image)
            if pixels is None:
                failures.append(f"image {i}: a PNG with filtered rows, which this check does not read")
            elif not large_is_drawn(pixels, 256 // 32):
                failures.append(f"image {i}: the 256-pixel image is the 32-pixel drawing enlarged")
    else:
        header, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<IiiHH", image, 0)
        whole = 40 + size * size * 4 + ((size + 31) // 32) * 4 * size
        if (header, bmp_width, bmp_height, bmp_bits, length) != (40, size, 2 * size, 32, whole):
            failures.append(f"image {i}: a bitmap of {bmp_width} x {bmp_height // 2} in {bmp_bits} bits, "
                            f"{length} bytes, not {size} square in 32 bits ({whole} bytes)")
if sizes != [(size, 32) for size in (16, 24, 32, 48, 256)]:
    failures.append(f"varnolt.ico holds {sizes}, not 16, 24, 32, 48 and 256 pixels in 32 bits")

with tempfile.TemporaryDirectory() as made:
    subprocess.run([sys.executable, str(root / "tools" / "make_icon.py"), made], check=True)
    for name in ("varnolt.xpm", "varnolt.png", "varnolt.ico"):
        if (folder / name).read_bytes() != (pathlib.Path(made) / name).read_bytes():
            failures.append(f"{name} is not what tools/make_icon.py draws: run it again")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
