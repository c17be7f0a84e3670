#!/usr/bin/python3
"""The xarray backend against the tool, on generated 288 x 180 daily ozone grids:

  one file:  xr.open_dataset(f, engine="tomsgrid").load() in a running Python, against one run of
             varnolt-convert converting the same file to a table (goal: at most 2 times the tool);
  read_table: varnolt.read_table(f) against xr.open_dataset(f, engine="tomsgrid").load(), each in a fresh
             Python of its own, the result kept (`df = read_table(f)` in a loop) and dropped (goal: no
             slower than the engine);
  a year:    xr.open_mfdataset(365 files, engine="tomsgrid").load(), against varnolt-convert --cube of
             the same files (goal: at most 2 times the tool); and the same series opened at once, in one
             call xr.open_dataset(365 files, engine="tomsgrid").load() and varnolt.open_series(365
             files).load() (xr.open_dataset of the list, with dask);
  xarray's own share: open_mfdataset(...).load() of the same 365 steps through a backend that reads no
             file and returns prepared in-memory Datasets of the same layout (cells, time, time_bnds,
             lat_bnds, lon_bnds, crs) and of the cells and time alone: what xarray and dask spend
             whatever the backend does;
  into Zarr: the year opened with xr.open_dataset(365 files, engine="tomsgrid", chunks={"time": 30})
             and written with to_zarr on a dask.distributed cluster of 1 and of 2 worker processes (one
             thread each, on 127.0.0.1), in files per second, against varnolt-convert --cube.

Medians of RUNS runs (default 5), after one run to warm the caches.
    bench/python_bench.py [BUILD_DIR]          (default: build; DAYS=365 RUNS=5 to change the run)
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
sys.path.insert(0, os.path.join(build, "python"))

import numpy as np  # noqa: E402
import xarray as xr  # noqa: E402
from xarray.backends import BackendArray, BackendEntrypoint  # noqa: E402
from xarray.core import indexing  # noqa: E402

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


# Only when run: the worker processes of the cluster import this file too.
if __name__ == "__main__":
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
        # The point table straight from the cells, against the engine's read of the same file, each in a
        # fresh process (the memory it maps and faults in shows there), the result kept or dropped.
        fresh = textwrap.dedent("""
    import statistics, sys, time
    sys.path.insert(0, sys.argv[1])
    import xarray as xr, varnolt
    path, what, keep = sys.argv[2], sys.argv[3], sys.argv[4] == "kept"
    read = (lambda: varnolt.read_table(path)) if what == "read_table" else \\
           (lambda: xr.open_dataset(path, engine="tomsgrid").load())
    times, kept = [], None
    for _ in range(200):
        start = time.perf_counter()
        if keep:
            kept = read()
        else:
            read()
        times.append(time.perf_counter() - start)
    print(statistics.median(times))
    """)

        def fresh_call(what, keep):
            said = subprocess.run([sys.executable, "-c", fresh, os.path.join(build, "python"), one, what, keep],
                                  check=True, capture_output=True, text=True).stdout
            return float(said)

        for keep in ("kept", "dropped"):
            by_table = statistics.median(fresh_call("read_table", keep) for _ in range(runs))
            by_engine = statistics.median(fresh_call("engine", keep) for _ in range(runs))
            print(f"one file, fresh process, result {keep}: varnolt.read_table {by_table * 1000:.2f} ms, "
                  f"xr.open_dataset(...).load() {by_engine * 1000:.2f} ms, ratio {by_table / by_engine:.2f} "
                  f"(goal: at most 1)")

        cube = os.path.join(work, "year.nc")
        tool_cube = median_seconds(lambda: run(tool, "-q", "-f", "--cube", cube, *files))
        engine = median_seconds(lambda: xr.open_mfdataset(files, engine="tomsgrid").load())
        report(f"{len(files)} files, open_mfdataset", engine, tool_cube, "varnolt-convert --cube")
        one_call = median_seconds(lambda: xr.open_dataset(files, engine="tomsgrid").load())
        report(f"{len(files)} files, one call xr.open_dataset(list)", one_call, tool_cube, "varnolt-convert --cube")
        series = median_seconds(lambda: varnolt.open_series(files).load())
        report(f"{len(files)} files, open_series", series, tool_cube, "varnolt-convert --cube")

        class Zeros(BackendArray):
            def __init__(self, shape):
                self.shape = shape
                self.dtype = np.dtype(np.float32)

            def __getitem__(self, key):
                return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.BASIC,
                                                          lambda k: np.zeros(self.shape, np.float32)[k])

        def in_memory_backend(full):
            template = xr.open_dataset(files[0], engine="tomsgrid")
            steps = {path: xr.open_dataset(path, engine="tomsgrid")["time"].values for path in files}

            class InMemory(BackendEntrypoint):
                def open_dataset(self, path, drop_variables=None):
                    when = steps[path]
                    cells = indexing.LazilyIndexedArray(Zeros((1,) + template["total_ozone"].shape[1:]))
                    variables = {"total_ozone": (("time", "lat", "lon"), cells)}
                    if full:
                        variables.update(time_bnds=(("time", "nv"), np.stack([when, when], axis=1)),
                                         lat_bnds=template["lat_bnds"].variable, lon_bnds=template["lon_bnds"].variable,
                                         crs=template["crs"].variable)
                    return xr.Dataset(variables, coords={"time": when, "lat": template["lat"].values,
                                                         "lon": template["lon"].values})
            return InMemory

        for full, layout in ((True, "the same layout"), (False, "cells and time alone")):
            backend = in_memory_backend(full)
            floor = median_seconds(lambda: xr.open_mfdataset(files, engine=backend).load())
            print(f"{len(files)} in-memory steps, {layout}, open_mfdataset: {floor * 1000:.1f} ms, "
                  f"{floor / tool_cube:.2f} times varnolt-convert --cube (xarray's and dask's own work)")

        # The year into Zarr on a cluster of worker processes.
        try:
            import distributed
            import zarr  # noqa: F401
        except ImportError:
            print("into Zarr: not timed (no dask.distributed or zarr)")
        else:
            for workers in (1, 2):
                with distributed.LocalCluster(processes=True, n_workers=workers, threads_per_worker=1,
                                              host="127.0.0.1", dashboard_address=None) as cluster, \
                        distributed.Client(cluster):
                    store = os.path.join(work, "year.zarr")

                    def to_zarr():
                        with xr.open_dataset(files, engine="tomsgrid", chunks={"time": 30}) as ds:
                            ds.to_zarr(store, mode="w")

                    seconds = median_seconds(to_zarr)
                print(f"{len(files)} files into Zarr, {workers} worker process(es): {seconds * 1000:.0f} ms, "
                      f"{len(files) / seconds:.0f} files/s; varnolt-convert --cube {len(files) / tool_cube:.0f} files/s")
