#!/usr/bin/env python3
"""Compares what two builds write, byte for byte, for a change that must change no output.

    tools/compare_builds.py BASE_BUILD NEW_BUILD

Both builds are build folders of this project (BASE_BUILD may be built without tests): their tool and its
cube companion (bin/), GDAL plugin (lib/) and Python module (python/). Grid files are made once with
NEW_BUILD's generators (bin/make_grid, bin/make_daily_grids, the test build's): the sample, every grid of
the family, the TOMS grid in each undamaged variant and each damaged one, a file of no named product full of
zeros and one of odd fields. Each build then converts them, and every output is compared with the other
build's: the tool's tables in every --grid mode and with the options that change what a row holds, --info,
--site and --cube (as ncdump prints it), the refusals with their exit status; gdalinfo -json -checksum and
gdal_translate to XYZ, decoded and raw, with the driver's open options; read_table and xr.open_dataset
through the Python module. Prints each difference and exits 1 when there is one.
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

FAMILY = {
    "toms.ept": dict(columns=288, bands=180, west=-179.375, lonstep=1.25, south=-89.5, latstep=1,
                     dateline=" Day: 227 Aug 15, 1993 EP/TOMS    OZONE    GEN:00.001 Asc "),
    "L3_aersl_omi_20050201.txt": dict(columns=360, bands=180, west=-179.5, lonstep=1, south=-89.5, latstep=1,
                                      dateline=" Day: 32 Feb  1, 2005 EP/TOMS    AEROSOL    GEN:00.001 Asc "),
    "ref_1440.epr": dict(columns=1440, bands=720, west=-179.875, lonstep=0.25, south=-89.875, latstep=0.25,
                         dateline=" Day: 60 Mar  1, 2006 EP/TOMS    REFLECTIVITY    GEN:00.001 Asc "),
    "ga000719.epe": dict(columns=288, bands=130, west=-179.375, lonstep=1.25, south=-64.5, latstep=1,
                         dateline=" Day: 200 Jul 19, 2000 EP/TOMS    Erythemal UV exposure    GEN:00.001 Asc "),
    "tropo.ept": dict(columns=288, bands=120, west=-179.375, lonstep=1.25, south=-59.5, latstep=1,
                      dateline=" Day: 1 Jan  1, 2004 EP/TOMS    OZONE    GEN:00.001 Asc "),
    "east.txt": dict(columns=360, bands=180, west=0.5, lonstep=1, south=-89.5, latstep=1,
                     dateline=" Day: 1 Jan  1, 2005 OMI    OZONE"),
}

TABLE_OPTIONS = [
    [], ["--decode"], ["--grid", "toms"], ["--grid", "header"], ["--decode", "--drop-fill"], ["--ignore-999"],
    ["--west", "-10", "--east", "10", "--south", "-5", "--north", "5"], ["--west", "170", "--east", "-170"],
    ["--west", "350", "--east", "10", "--decode", "--lon-0-360"], ["--decimal-separator", ","],
    ["--product", "ozone", "--decode"], ["--drop-value", "999", "--drop-value", "***"],
    ["--info"], ["--info", "--grid", "header"], ["--info", "--product", "ozone"], ["--info", "--grid", "toms"],
]

GDAL_OPTIONS = [[], ["-oo", "RAW=YES"], ["-oo", "GRID=TOMS"], ["-oo", "GRID=HEADER"], ["-oo", "PRODUCT=ozone"]]

PYTHON = r'''
import hashlib, sys, warnings
import numpy as np
import xarray as xr
import varnolt

def digest(array):
    return hashlib.sha1(np.ascontiguousarray(array).tobytes()).hexdigest()[:16]

for path in sys.argv[1:]:
    for options in ({}, {"decode": False}, {"grid": "header"}, {"west": 170, "east": -170, "lon_0_360": True},
                    {"product": "ozone", "drop_fill": True}):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                frame = varnolt.read_table(path, **options)
                print(path, "read_table", options, len(frame), *(digest(frame[c].to_numpy()) for c in frame.columns),
                      sorted(frame.attrs.items()))
            except Exception as error:
                print(path, "read_table", options, type(error).__name__, error)
            try:
                with xr.open_dataset(path, engine="tomsgrid", **{k: v for k, v in options.items()
                                                                if k not in ("drop_fill",)}) as ds:
                    print(path, "open_dataset", options, dict(ds.sizes),
                          [(name, str(v.dtype), digest(v.values), sorted(v.attrs.items()), sorted(v.encoding.items()))
                           for name, v in sorted(ds.variables.items())], sorted(ds.attrs.items()))
            except Exception as error:
                print(path, "open_dataset", options, type(error).__name__, error)
            for w in caught:
                print(path, "warning", options, w.category.__name__, w.message)
'''

TIMING = re.compile(rb" in [0-9.]+ s\b")
HISTORY = re.compile(rb':history = "[0-9T:-]+Z: ')
# A damaged grid is refused alike whatever changes what a row holds: its refusals in the modes that read it.
DAMAGED_TABLE_OPTIONS = [[], ["--grid", "toms"], ["--grid", "header"], ["--info"]]
DAMAGED_GDAL_OPTIONS = [[], ["-oo", "GRID=TOMS"]]


class Output(bytes):
    """Bytes compared by their digest and shown by their start, so that large tables are not kept."""

    def __new__(cls, data):
        made = super().__new__(cls, data[:300])
        made.digest = (len(data), hashlib.sha1(data).hexdigest())
        return made

    def __eq__(self, other):
        return isinstance(other, Output) and self.digest == other.digest

    __hash__ = None


def run(args, cwd, env=None):
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True, check=False)
    return result.returncode, Output(result.stdout), TIMING.sub(b" in T s", result.stderr)


def make_inputs(folder, new):
    make_grid = os.path.join(new, "bin", "make_grid")
    inputs = []

    def grid(name, *keys):
        subprocess.run([make_grid, os.path.join(folder, name), *keys], check=True)
        inputs.append(name)

    for name, layout in FAMILY.items():
        grid(name, *(f"{k}={v}" for k, v in layout.items()))
    toms = [f"{k}={v}" for k, v in FAMILY["toms.ept"].items()]
    for change in subprocess.run([make_grid, "--undamaged"], check=True, capture_output=True,
                                 text=True).stdout.split():
        grid(f"undamaged_{change}.ept", *toms, f"undamaged={change}")
    for line in subprocess.run([make_grid, "--damaged"], check=True, capture_output=True, text=True).stdout.splitlines():
        grid(f"damaged_{line.split()[0]}.epr", f"damage={line.split()[0]}")
    grid("m3_aug93.mon", "dateline= Month: August 1993 METEOR-3/TOMS", "field=zeros:20")
    grid("odd.ept", "field=odd")
    with open(os.path.join(os.path.dirname(__file__), "..", "examples", "sample_day001.epr"), "rb") as sample:
        with open(os.path.join(folder, "sample.epr"), "wb") as copy:
            copy.write(sample.read())
    inputs.append("sample.epr")
    series = os.path.join(folder, "series")
    os.mkdir(series)
    subprocess.run([os.path.join(new, "bin", "make_daily_grids"), series, "2005", "40"], check=True)
    return inputs, sorted(os.listdir(series))


def outputs(build, folder, inputs, days):
    """Every output of `build` for the inputs, by a name for the case."""
    tool = os.path.join(build, "bin", "varnolt-convert")
    found = {}
    for name in inputs:
        for options in DAMAGED_TABLE_OPTIONS if name.startswith("damaged_") else TABLE_OPTIONS:
            found[f"tool {' '.join(options)} {name}"] = run([tool, "-o", "-", *options, name], folder)
    series = os.path.join(folder, "series")
    for options in (["--site", "40.2,-3.7,madrid", "--site", "-89.9,10"], ["--site", "10,190", "--lon-0-360"],
                    ["--site", "40,-3", "--site-interp", "bilinear"]):
        found[f"site {' '.join(options)}"] = run([tool, *options, "-o", "-", *days], series)
    cube_tool = os.path.join(build, "bin", "varnolt-convert-cube")
    for options in ([], ["--west", "170", "--east", "-170", "--south", "-20", "--north", "20"], ["--lon-0-360"],
                    ["--product", "ozone", "--ignore-999"]):
        cube = os.path.join(folder, "cube.nc")
        status = run([cube_tool, "--cube", cube, *options, *days], series)
        dump = b""
        if status[0] == 0:
            dump = HISTORY.sub(b':history = "T: ', subprocess.run(["ncdump", cube], cwd=folder, capture_output=True,
                                                                  check=False).stdout)
        found[f"cube {' '.join(options)}"] = status + (Output(dump),)
        if os.path.exists(cube):
            os.remove(cube)
    env = dict(os.environ, GDAL_DRIVER_PATH=os.path.join(build, "lib"))
    found["gdalinfo --format TOMSGrid"] = run(["gdalinfo", "--format", "TOMSGrid"], folder, env)
    for name in inputs:
        damaged = name.startswith("damaged_")
        for options in DAMAGED_GDAL_OPTIONS if damaged else GDAL_OPTIONS:
            info = run(["gdalinfo", "-json", "-checksum", "-mm", *options, name], folder, env)
            found[f"gdalinfo {' '.join(options)} {name}"] = info
            if damaged:
                continue
            xyz = os.path.join(folder, "out.xyz")
            status = run(["gdal_translate", "-q", "-of", "XYZ", *options, name, xyz], folder, env)
            translated = b""
            if os.path.exists(xyz):
                with open(xyz, "rb") as f:
                    translated = f.read()
            found[f"gdal_translate {' '.join(options)} {name}"] = status + (Output(translated),)
            for leftover in (xyz, os.path.join(folder, name + ".aux.xml")):
                if os.path.exists(leftover):
                    os.remove(leftover)
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"), PYTHONDONTWRITEBYTECODE="1")
    python = subprocess.run(["/usr/bin/python3", "-c", PYTHON, *inputs], cwd=folder, env=env, capture_output=True,
                            check=False)
    for k, line in enumerate(python.stdout.splitlines()):
        case = re.match(rb"\S+ \S+ \{[^}]*\}", line)
        found[f"python {case.group().decode() if case else ''} #{k}"] = line
    found["python status"] = (python.returncode, python.stderr)
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    base, new = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory(prefix="varnolt-compare-") as folder:
        inputs, days = make_inputs(folder, new)
        before = outputs(base, folder, inputs, days)
        after = outputs(new, folder, inputs, days)
    differences = [case for case in sorted(set(before) | set(after)) if before.get(case) != after.get(case)]
    for case in differences:
        print(f"differs: {case}\n  before: {str(before.get(case))[:400]}\n  after:  {str(after.get(case))[:400]}")
    print(f"{len(before)} outputs of {len(inputs)} grids and {len(days)} days compared; "
          f"{len(differences)} differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
