#!/usr/bin/env python3
"""Checks the program's icon files (run by CTest as icon_files):
  tools/check_icon.py [RESOURCES_FOLDER]      (default ui/resources)
The ICO holds exactly the images 16, 24, 32, 48 and 256 pixels square in 32-bit colour, each whole (a
bitmap of its size with its mask, or a PNG of its size), and the XPM, PNG and ICO are the bytes that
tools/make_icon.py writes from its one drawing."""
import pathlib
import struct
import subprocess
import sys
import tempfile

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
