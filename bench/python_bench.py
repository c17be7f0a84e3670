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
             thread each, on 127.0.0.1), in files per second, against varnolt-convert --cube;
  a fresh process: `import varnolt; varnolt.read_table(f)` run as a whole new Python, against a new Python
             that does `import pandas` only plus the read itself (timed in a running Python), and against
             a new Python that reads the file with the engine, in processor time (goal: at most import
             pandas plus the read);
  memory:    the peak memory of a new Python refusing a source of 400 MB, for each kind of source (a path,
             a file object, bytes, BytesIO, an HTTP body with and without a Content-Length, a pipe, a
             gzip stream), above what it held before (goal: at most 1.25 times the 256 MiB limit).

Medians of RUNS runs (default 5), after one run to warm the caches.
    bench/python_bench.py [BUILD_DIR]          (default: build; DAYS=365 RUNS=5 to change the run)
    bench/python_bench.py [BUILD_DIR] fresh memory   (only those parts; also: one, year, zarr)
"""
import glob
import gzip
import http.server
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import textwrap
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
sys.path.insert(0, os.path.join(build, "python"))

import numpy as np  # noqa: E402
import xarray as xr  # noqa: E402
from xarray.backends import BackendArray, BackendEntrypoint  # noqa: E402
from xarray.core import indexing  # noqa: E402

import varnolt  # noqa: E402  (the module of this build, not an installed one)
import varnolt.sources  # noqa: E402

parts = set(sys.argv[2:]) or {"one", "year", "zarr", "fresh", "memory"}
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


# A new Python refusing a source of 400 MB given one way, which prints how far its memory rose above what it
# held before the call (its peak, VmHWM, against its size then, VmRSS), in bytes. The source is made, and
# what the call imports imported, before that (the bytes and the BytesIO are the user's own memory).
REFUSAL = textwrap.dedent("""
    import gzip, os, sys
    sys.path.insert(0, sys.argv[1])
    import pandas, varnolt, varnolt.sources  # what read_table imports, before the count begins
    kind, where = sys.argv[2], sys.argv[3]

    def status(key):
        for line in open("/proc/self/status"):
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024

    if kind == "path":
        source = where
    elif kind == "file object":
        source = open(where, "rb")
    elif kind == "bytes":
        source = b"1" * (400 * 10**6)
    elif kind == "BytesIO":
        import io
        source = io.BytesIO(b"1" * (400 * 10**6))
    elif kind == "gzip stream":
        source = gzip.open(where)
    elif kind == "pipe":
        import subprocess
        source = subprocess.Popen(["head", "-c", str(400 * 10**6), "/dev/zero"], stdout=subprocess.PIPE).stdout
    else:  # a URL, and fsspec with the URL
        import fsspec
        source = where
        fsspec.filesystem("http")
    before = status("VmRSS")
    try:
        varnolt.read_table(source)
    except ValueError as error:
        assert "larger than" in str(error), error
    else:
        raise SystemExit("not refused")
    print(status("VmHWM") - before)
""")


class Endless400(http.server.BaseHTTPRequestHandler):
    """Serves 400 MB of a grid-like text, with a Content-Length (/length) or as a chunked body (/chunked)."""

    protocol_version = "HTTP/1.1"
    block = (b"  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n" * 13000)

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)

    def answer(self, body):
        total = 400 * 10**6
        self.send_response(200)
        if self.path.startswith("/length"):
            self.send_header("Content-Length", str(total))
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if not body:
            return
        try:
            sent = 0
            while sent < total:
                part = self.block[: total - sent]
                if self.path.startswith("/length"):
                    self.wfile.write(part)
                else:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                sent += len(part)
            if not self.path.startswith("/length"):
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass


# Only when run: the worker processes of the cluster import this file too.
if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="varnolt-python-bench.") as work:
        grids = os.path.join(work, "grids")
        os.mkdir(grids)
        run(generator, grids, "2005", str(days))
        files = sorted(glob.glob(os.path.join(grids, "*.ept")))
        print(f"{len(files)} daily grids; {os.cpu_count()} processors; xarray {xr.__version__}")
        one = files[0]
        python_tree = os.path.join(build, "python")

        if "one" in parts:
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
                said = subprocess.run([sys.executable, "-c", fresh, python_tree, one, what, keep],
                                      check=True, capture_output=True, text=True).stdout
                return float(said)

            for keep in ("kept", "dropped"):
                by_table = statistics.median(fresh_call("read_table", keep) for _ in range(runs))
                by_engine = statistics.median(fresh_call("engine", keep) for _ in range(runs))
                print(f"one file, fresh process, result {keep}: varnolt.read_table {by_table * 1000:.2f} ms, "
                      f"xr.open_dataset(...).load() {by_engine * 1000:.2f} ms, ratio {by_table / by_engine:.2f} "
                      f"(goal: at most 1)")

        if "fresh" in parts:
            # Whole new Pythons, as a script starts: the table, pandas' import alone, and the engine; by the
            # processor time they take (user and system), which other work on the machine moves less than
            # their wall-clock time.
            # Taken in turns, so that a change in the machine's load touches each alike.
            def new_python(code):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                subprocess.run([sys.executable, "-c", f"import sys; sys.path.insert(0, sys.argv[1]); {code}",
                                python_tree, one], check=True)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

            codes = {"bare": "pass", "pandas": "import pandas",
                     "table": "import varnolt; varnolt.read_table(sys.argv[2])",
                     "engine": "import xarray as xr, varnolt; xr.open_dataset(sys.argv[2], engine='tomsgrid').load()"}
            taken = {what: [] for what in codes}
            for turn in range(3 * runs + 1):
                for what, code in codes.items():
                    seconds = new_python(code)
                    if turn:
                        taken[what].append(seconds)
            bare, pandas_only, by_table, by_engine = (statistics.median(taken[what]) for what in codes)
            start = resource.getrusage(resource.RUSAGE_SELF)
            for _ in range(100):
                varnolt.read_table(one)
            end = resource.getrusage(resource.RUSAGE_SELF)
            read = (end.ru_utime + end.ru_stime - start.ru_utime - start.ru_stime) / 100
            print(f"a new Python, processor time: bare {bare * 1000:.0f} ms, import pandas {pandas_only * 1000:.0f} "
                  f"ms, the read in a running Python {read * 1000:.1f} ms; import varnolt + read_table "
                  f"{by_table * 1000:.0f} ms, ratio {by_table / (pandas_only + read):.2f} against import pandas "
                  f"+ the read (goal: at most 1); the engine's read {by_engine * 1000:.0f} ms")

        if "year" in parts or "zarr" in parts:
            cube = os.path.join(work, "year.nc")
            tool_cube = median_seconds(lambda: run(tool, "-q", "-f", "--cube", cube, *files))

        if "year" in parts:
            engine = median_seconds(lambda: xr.open_mfdataset(files, engine="tomsgrid").load())
            report(f"{len(files)} files, open_mfdataset", engine, tool_cube, "varnolt-convert --cube")
            one_call = median_seconds(lambda: xr.open_dataset(files, engine="tomsgrid").load())
            report(f"{len(files)} files, one call xr.open_dataset(list)", one_call, tool_cube,
                   "varnolt-convert --cube")
            series = median_seconds(lambda: varnolt.open_series(files).load())
            report(f"{len(files)} files, open_series", series, tool_cube, "varnolt-convert --cube")
            print(f"{len(files)} files: open_mfdataset takes {engine / series:.1f} times as long as open_series")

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
                                             lat_bnds=template["lat_bnds"].variable,
                                             lon_bnds=template["lon_bnds"].variable)
                        coords = {"time": when, "lat": template["lat"].values, "lon": template["lon"].values}
                        if full:
                            coords.update(crs=template["crs"].variable, product=template["product"].variable)
                        return xr.Dataset(variables, coords=coords)
                return InMemory

            for full, layout in ((True, "the same layout"), (False, "cells and time alone")):
                backend = in_memory_backend(full)
                floor = median_seconds(lambda: xr.open_mfdataset(files, engine=backend).load())
                print(f"{len(files)} in-memory steps, {layout}, open_mfdataset: {floor * 1000:.1f} ms, "
                      f"{floor / tool_cube:.2f} times varnolt-convert --cube (xarray's and dask's own work)")

        if "memory" in parts:
            # Sources of 400 MB, each refused by a new Python: the peak above what it held before.
            huge = os.path.join(work, "huge.ept")
            with open(huge, "wb") as sparse:
                sparse.truncate(400 * 10**6)
            packed = os.path.join(work, "huge.ept.gz")
            with gzip.open(packed, "wb", compresslevel=1) as out:
                block = Endless400.block
                for _ in range(400 * 10**6 // len(block) + 1):
                    out.write(block)
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Endless400)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            base = f"http://127.0.0.1:{server.server_address[1]}"
            limit = varnolt.sources.MAX_INPUT_BYTES
            for kind, where in [("path", huge), ("file object", huge), ("bytes", ""), ("BytesIO", ""),
                                ("URL with a Content-Length", base + "/length/huge.ept"),
                                ("URL of a chunked body", base + "/chunked/huge.ept"),
                                ("pipe", ""), ("gzip stream", packed)]:
                risen = int(subprocess.run([sys.executable, "-c", REFUSAL, python_tree, kind, where], check=True,
                                           capture_output=True, text=True).stdout)
                print(f"refusing 400 MB, {kind}: peak {risen / 2**20:.0f} MiB above before, "
                      f"{risen / limit:.2f} times the limit (goal: at most 1.25)")
            server.shutdown()
            server.server_close()

        # The year into Zarr on a cluster of worker processes.
        if "zarr" in parts:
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
                          f"{len(files) / seconds:.0f} files/s; varnolt-convert --cube "
                          f"{len(files) / tool_cube:.0f} files/s")
