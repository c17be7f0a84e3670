#!/usr/bin/python3
"""The xarray backend against the tool, on generated 288 x 180 daily ozone grids:

  one file:  xr.open_dataset(f, engine="tomsgrid").load() in a running Python, against one run of
             varnolt-convert converting the same file to a table (goal: at most 2 times the tool);
  a year:    xr.open_mfdataset(365 files, engine="tomsgrid").load(), against varnolt-convert --cube of
             the same files (goal: at most 2 times the tool); and the same series opened at once,
             varnolt.open_series(365 files).load() (xr.open_dataset of the list, with dask).

Medians of RUNS runs (default 5), after one run to warm the caches.
    bench/python_bench.py [BUILD_DIR]          (default: build; DAYS=365 RUNS=5 to change the run)
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
sys.path.insert(0, os.path.join(build, "python"))

import xarray as xr  # noqa: E402

import varnolt  # noqa: E402  (the module of this build, not an installed one)

tool = os.path.join(build, "bin", "varnolt-convert")
generator = os.path.join(build, "bin", "make_daily_grids")
days = int(os.environ.get("DAYS", "365"))
runs = int(os.environ.get("RUNS", "5"))


def median_seconds(work):
    work()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def run(*args):
    subprocess.run(args, check=True)


def report(name, engine, reference, reference_name):
    print(f"{name}: engine {engine * 1000:.1f} ms, {reference_name} {reference * 1000:.1f} ms, "
          f"ratio {engine / reference:.2f} (goal: at most 2)")


with tempfile.TemporaryDirectory(prefix="varnolt-python-bench.") as work:
    grids = os.path.join(work, "grids")
    os.mkdir(grids)
    run(generator, grids, "2005", str(days))
    files = sorted(glob.glob(os.path.join(grids, "*.ept")))
    print(f"{len(files)} daily grids; {os.cpu_count()} processors; xarray {xr.__version__}")

    one = files[0]
    table = os.path.join(work, "one.txt")
    engine = median_seconds(lambda: xr.open_dataset(one, engine="tomsgrid").load())
    convert = median_seconds(lambda: run(tool, "-q", "-f", "-o", table, one))
    decode = median_seconds(lambda: run(tool, "-q", "-f", "--decode", "-o", table, one))
    report("one file", engine, convert, "varnolt-convert")
    report("one file", engine, decode, "varnolt-convert --decode")

    cube = os.path.join(work, "year.nc")
    tool_cube = median_seconds(lambda: run(tool, "-q", "-f", "--cube", cube, *files))
    engine = median_seconds(lambda: xr.open_mfdataset(files, engine="tomsgrid").load())
    report(f"{len(files)} files, open_mfdataset", engine, tool_cube, "varnolt-convert --cube")
    series = median_seconds(lambda: varnolt.open_series(files).load())
    report(f"{len(files)} files, open_series", series, tool_cube, "varnolt-convert --cube")
