#!/usr/bin/env python3
"""Makes data/coastline/ne_110m_coastline.txt, the coastlines the windows' maps draw, from Natural Earth's
1:110m land polygons as npm's package world-atlas carries them (land-110m.json, TopoJSON). Run once, when
the source changes; the build reads only the file this writes, so neither building nor running the program
needs the network:

    cd "$(mktemp -d)" && npm pack world-atlas@2.0.2        # -> world-atlas-2.0.2.tgz
    tools/make_coastline.py /tmp/.../world-atlas-2.0.2.tgz data/coastline/ne_110m_coastline.txt

The outlines of the land polygons are the coastlines, save where Natural Earth cut land at the date line:
those edges (along the meridian of 180 degrees, or across the whole map) are left out. Each coastline is
one line of the output: its first point's longitude and latitude, then each next point as the change from
the one before, all in hundredths of a degree."""

import hashlib
import json
import sys
import tarfile

HEADER = """\
# The coastlines of the windows' maps: the outlines of Natural Earth's 1:110m land polygons
# (naturalearthdata.com, version {ne_version}; public domain: made with Natural Earth), from npm's
# package world-atlas {version} (its land-110m.json), converted by tools/make_coastline.py.
# {archive} sha256 {digest}
# The edges where Natural Earth cut land at the date line are left out. One coastline per line: the
# longitude and latitude of its first point, then each next point as the change from the one before,
# in hundredths of a degree.
"""


def decoded_arcs(topology):
    """The arcs of a quantized TopoJSON topology as lists of (longitude, latitude)."""
    (sx, sy), (tx, ty) = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def on_date_line(longitude):
    return abs(abs(longitude) - 180.0) < 1e-9


def coastlines(arcs):
    """The arcs cut where they run along the date line or jump across it."""
    lines = []
    for arc in arcs:
        line = [arc[0]]
        for p, q in zip(arc, arc[1:]):
            if on_date_line(p[0]) and on_date_line(q[0]):
                lines.append(line)  # an edge of the cut
                line = [q]
            elif abs(p[0] - q[0]) > 180.0:
                # Across the map: end at the date line on p's side, go on from it on q's.
                side = 180.0 if p[0] > 0 else -180.0
                beyond = q[0] + 2 * side  # q a turn round, on p's side
                t = (side - p[0]) / (beyond - p[0]) if beyond != p[0] else 1.0
                latitude = p[1] + (q[1] - p[1]) * t
                line.append((side, latitude))
                lines.append(line)
                line = [(-side, latitude), q]
            else:
                line.append(q)
        lines.append(line)
    return lines


def hundredths(lines):
    """The lines in hundredths of a degree, repeated points dropped; lines of one point dropped."""
    result = []
    for line in lines:
        points = []
        for x, y in line:
            point = (round(x * 100), round(y * 100))
            if not points or point != points[-1]:
                points.append(point)
        if len(points) >= 2:
            result.append(points)
    return result


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_coastline.py world-atlas-VERSION.tgz OUTPUT")
    archive, output = sys.argv[1], sys.argv[2]
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with tarfile.open(archive) as tar:
        package = json.load(tar.extractfile("package/package.json"))
        topology = json.load(tar.extractfile("package/land-110m.json"))
        readme = tar.extractfile("package/README.md").read().decode()
    ne_version = readme.split("version ", 1)[1].split(" ", 1)[0]
    lines = hundredths(coastlines(decoded_arcs(topology)))
    with open(output, "w", newline="\n") as out:
        out.write(HEADER.format(ne_version=ne_version, version=package["version"],
                                archive=archive.rsplit("/", 1)[-1], digest=digest))
        for points in lines:
            numbers = list(points[0])
            for (x0, y0), (x1, y1) in zip(points, points[1:]):
                numbers += [x1 - x0, y1 - y0]
            out.write(" ".join(str(n) for n in numbers) + "\n")
    print(f"{output}: {len(lines)} coastlines, {sum(len(p) for p in lines)} points")


if __name__ == "__main__":
    main()
