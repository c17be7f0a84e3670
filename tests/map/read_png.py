#!/usr/bin/env python3
"""Reads a PNG file with Python's zlib, as any PNG reader does, and writes its pixels as a binary PPM:
    read_png.py IN.png OUT.ppm
Every chunk's CRC is checked, the IDAT chunks are inflated (zlib checks the stream and its Adler-32) and
the five filters are undone. Only what PNG allows for an 8-bit RGB picture without interlacing is
accepted; anything else ends with an error and exit status 1."""
import struct
import sys
import zlib


def paeth(left, up, up_left):
    estimate = left + up - up_left
    to_left, to_up, to_up_left = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if to_left <= to_up and to_left <= to_up_left:
        return left
    return up if to_up <= to_up_left else up_left


def main(source, target):
    data = open(source, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("no PNG signature")
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit(f"chunk {kind!r}: wrong CRC")
        chunks.append((kind, body))
        at += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        sys.exit("IHDR is not first or IEND not last")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, method, filtering, interlace) != (8, 2, 0, 0, 0):
        sys.exit("not an 8-bit RGB picture without interlacing")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * 3
    if len(raw) != height * (stride + 1):
        sys.exit(f"{len(raw)} bytes inflated, not {height * (stride + 1)}")
    pixels, above = bytearray(), bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 3] if i >= 3 else 0
            up_left = above[i - 3] if i >= 3 else 0
            predicted = [0, left, above[i], (left + above[i]) // 2, paeth(left, above[i], up_left)][kind]
            row[i] = (row[i] + predicted) & 0xFF
        pixels += row
        above = row
    with open(target, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
