"""Grids from anywhere: read_table and the engine take bytes, binary file objects and fsspec URLs and
file objects (its memory file system, and HTTP from a server on 127.0.0.1 that the tests start and stop,
with bodies of known length, chunked and without length) wherever they take a path, and give what the
path gives: named by the object, decompressed where the object unpacks them, refused from a known length
before reading and at the limit while reading, and refused saying how to open them where still
compressed."""
import bz2
import concurrent.futures
import functools
import gzip
import http.server
import io
import lzma
import multiprocessing
import os
import re
import threading
import time
import warnings
import zipfile

import fsspec
import numpy as np
import pandas as pd
import pytest
import xarray as xr

from conftest import SAMPLE, day_line, make_grid

import varnolt
import varnolt.sources


class GridServer(http.server.BaseHTTPRequestHandler):
    """Serves the files of `folder` at /WAY/NAME: WAY "plain" with a Content-Length, "chunked" as a chunked
    body, "nolength" as a body that ends when the connection closes; /claims400MB/NAME says a length of
    400 MB and sends a few bytes only. Every request is noted in `seen`."""

    protocol_version = "HTTP/1.1"

    def __init__(self, *args, folder, seen, **kwargs):
        self.folder, self.seen = folder, seen
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        self.seen.append((self.command, self.path))
        way, _, name = self.path.lstrip("/").partition("/")
        if not name:
            way, name = "plain", way
        if way == "claims400MB":
            self.send_response(200)
            self.send_header("Content-Length", str(400_000_000))
            # The body stops short, so the connection ends with it: a client told so opens a new one for
            # its next request instead of finding this one closed under it.
            self.send_header("Connection", "close")
            self.end_headers()
            if body:
                self.wfile.write(b" Day: 227 Aug 15, 1993 EP/TOMS    OZONE\n")
            self.close_connection = True
            return
        path = os.path.join(self.folder, name)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, "rb").read()
        self.send_response(200)
        if way == "plain":
            self.send_header("Content-Length", str(len(data)))
        elif way == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not body:
            return
        try:
            if way == "chunked":
                for at in range(0, len(data), 50_000):
                    part = data[at:at + 50_000]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass


@pytest.fixture(scope="module")
def folder(family_files, tmp_path_factory):
    """The family's files, and a Meteor-3 file ga930815.m3t, whose product only its name says (its polar
    night 0, the fill), as it is and compressed in each way."""
    folder = os.path.dirname(family_files["toms_288x180"])
    path = make_grid(folder, "ga930815.m3t", dateline=" Day: 227 Aug 15, 1993 METEOR-3/TOMS", field="zeros:20")
    data = open(path, "rb").read()
    open(path + ".gz", "wb").write(gzip.compress(data))
    open(path + ".bz2", "wb").write(bz2.compress(data))
    open(path + ".xz", "wb").write(lzma.compress(data))
    with zipfile.ZipFile(path + ".zip", "w") as archive:
        archive.writestr("ga930815.m3t", data)
    with open(os.path.join(folder, "huge.ept"), "wb") as huge:  # sparse: no block is written
        huge.truncate(300 << 20)
    return folder


@pytest.fixture(scope="module")
def server(folder):
    """The HTTP server on 127.0.0.1 over the folder: its base URL and the requests it has seen."""
    seen = []
    handler = functools.partial(GridServer, folder=folder, seen=seen)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}/", seen
    httpd.shutdown()
    httpd.server_close()
    thread.join()


@pytest.fixture(scope="module")
def in_memory(family_files):
    """The family's files in fsspec's memory file system; their URLs by key."""
    memory = fsspec.filesystem("memory")
    urls = {}
    for key, path in family_files.items():
        urls[key] = f"memory://family/{os.path.basename(path)}"
        memory.pipe(urls[key], open(path, "rb").read())
    yield urls
    memory.rm("/family", recursive=True)


# Each way of giving a file, from its path (and the fixtures' URLs).
WAYS = {
    "bytes": lambda path, urls: open(path, "rb").read(),
    "bytearray": lambda path, urls: bytearray(open(path, "rb").read()),
    "memoryview": lambda path, urls: memoryview(open(path, "rb").read()),
    "BytesIO": lambda path, urls: io.BytesIO(open(path, "rb").read()),
    "open file, not at its start": lambda path, urls: skipped(open(path, "rb"), 1000),
    "memory URL": lambda path, urls: urls["memory"],
    "memory OpenFile": lambda path, urls: fsspec.open(urls["memory"]),
    "HTTP URL": lambda path, urls: urls["http"],
    "HTTP file object": lambda path, urls: fsspec.open(urls["http"]).open(),
}


def skipped(stream, count):
    stream.read(count)
    return stream


@pytest.mark.parametrize("key", ["toms_288x180", "erythemal_288x130"])
@pytest.mark.parametrize("way", WAYS)
def test_every_way_of_giving_a_file_reads_as_its_path(family_files, in_memory, server, key, way):
    path = family_files[key]
    urls = {"memory": in_memory[key], "http": server[0] + os.path.basename(path)}
    by_path = varnolt.read_table(path)
    table = varnolt.read_table(WAYS[way](path, urls))
    pd.testing.assert_frame_equal(table, by_path)
    assert {k: v for k, v in table.attrs.items() if k != "source_file"} == \
           {k: v for k, v in by_path.attrs.items() if k != "source_file"}
    with xr.open_dataset(path, engine="tomsgrid") as expected, \
            xr.open_dataset(WAYS[way](path, urls), engine="tomsgrid") as got:
        xr.testing.assert_identical(got.drop_vars("input_file").load(), expected.drop_vars("input_file").load())
        if "URL" in way or "OpenFile" in way:
            assert got["input_file"].values[0].endswith(os.path.basename(path))


class Endless(io.RawIOBase):
    """A stream that never ends (a device, a body that goes on), counting what it gave."""

    given = 0

    def readable(self):
        return True

    def readinto(self, buffer):
        buffer[:] = b"1" * len(buffer)
        self.given += len(buffer)
        return len(buffer)


def piped(path):
    """The file's bytes through a pipe, which cannot seek and says no length."""
    reading, writing = os.pipe()
    data = open(path, "rb").read()

    def write():
        with os.fdopen(writing, "wb") as out:
            out.write(data)

    threading.Thread(target=write, daemon=True).start()
    return os.fdopen(reading, "rb")


class Giving:
    """What a case gives its source from: the folder, the server and the endless stream."""

    def __init__(self, folder, server, monkeypatch):
        self.folder, (self.base, self.seen), self.monkeypatch = folder, server, monkeypatch
        self.endless = None

    def path(self, name="ga930815.m3t"):
        return os.path.join(self.folder, name)

    def url(self, way, name="ga930815.m3t"):
        return f"{self.base}{way}/{name}"

    def stream_past_a_lowered_limit(self):
        self.monkeypatch.setattr(varnolt.sources, "MAX_INPUT_BYTES", 1 << 20)
        self.endless = Endless()
        return self.endless


# Sources that read as the path of ga930815.m3t does (an ozone file by its name: its polar night is fill),
# by the name the messages and source_file give them (None: the path's).
READ = {
    "streamed HTTP file, block_size=0": (lambda g: fsspec.open(g.url("plain"), block_size=0).open(),
                                         lambda g: g.url("plain")),
    "HTTP URL, chunked body": (lambda g: g.url("chunked"), lambda g: g.url("chunked")),
    "HTTP URL, body without length": (lambda g: g.url("nolength"), lambda g: g.url("nolength")),
    "HTTP file object, chunked body": (lambda g: fsspec.open(g.url("chunked")).open(),
                                       lambda g: g.url("chunked")),
    "a pipe, named by filename=": (lambda g: (piped(g.path()), "ga930815.m3t"), lambda g: "ga930815.m3t"),
    "bytes named by filename=": (lambda g: (open(g.path(), "rb").read(), "ga930815.m3t"),
                                 lambda g: "ga930815.m3t"),
    "open(path, 'rb')": (lambda g: open(g.path(), "rb"), None),
    "gzip.open(path)": (lambda g: gzip.open(g.path("ga930815.m3t.gz")), None),
    "bz2.open(path)": (lambda g: bz2.open(g.path("ga930815.m3t.bz2")), None),
    "lzma.open(file object)": (lambda g: lzma.open(open(g.path("ga930815.m3t.xz"), "rb")), None),
    "zip member": (lambda g: zipfile.ZipFile(g.path("ga930815.m3t.zip")).open("ga930815.m3t"),
                   lambda g: "ga930815.m3t"),
    "HTTP gzip, fsspec OpenFile with compression": (
        lambda g: fsspec.open(g.url("plain", "ga930815.m3t.gz"), compression="gzip"), lambda g: g.url("plain")),
    "HTTP gzip, fsspec file object with compression": (
        lambda g: fsspec.open(g.url("chunked", "ga930815.m3t.gz"), compression="gzip").open(),
        lambda g: g.url("chunked")),
}


@pytest.mark.parametrize("case", READ)
def test_a_source_reads_as_the_path_with_the_name_it_goes_by(folder, server, monkeypatch, case):
    give, named = READ[case]
    giving = Giving(folder, server, monkeypatch)
    name = named(giving) if named else giving.path()
    # A product unnamed would warn of its zeros: the product must come from the name.
    warnings.simplefilter("error", varnolt.FillValueWarning)
    expected = varnolt.read_table(giving.path())
    assert expected.attrs["product"] == "ozone" and expected["Value"].isna().sum() == 20 * 288

    def given():
        source = give(giving)
        return source if isinstance(source, tuple) else (source, None)

    source, filename = given()
    table = varnolt.read_table(source, filename=filename)
    pd.testing.assert_frame_equal(table, expected)
    assert table.attrs == dict(expected.attrs, source_file=name)
    source, filename = given()
    with xr.open_dataset(giving.path(), engine="tomsgrid") as by_path, \
            xr.open_dataset(source, engine="tomsgrid", filename=filename) as got:
        assert got["input_file"].values.tolist() == [name]
        xr.testing.assert_identical(got.drop_vars("input_file").load(), by_path.drop_vars("input_file").load())


# Sources refused, with what is raised: compressed bytes say so and how to open them (no name is empty),
# a length past the limit is refused before the body is read, a stream at the limit stops there.
REFUSED = {
    "gzip URL read as it is": (lambda g: g.url("plain", "ga930815.m3t.gz"), varnolt.FileError,
                               r"^'http://127\.0\.0\.1:\d+/plain/ga930815\.m3t\.gz': it holds gzip-compressed data, "
                               r"not the text of a grid; give it decompressed, as "
                               r"fsspec\.open\(url, compression=\"gzip\"\) gives it$"),
    "gzip file of the file system": (lambda g: g.path("ga930815.m3t.gz"), varnolt.FileError,
                                     r"^'.*/ga930815\.m3t\.gz': it holds gzip-compressed data.*gzip\.open\(path\)"),
    "bzip2 bytes": (lambda g: open(g.path("ga930815.m3t.bz2"), "rb").read(), varnolt.FileError,
                    r"^'<bytes>': it holds bzip2-compressed data.*bz2\.decompress\(data\)"),
    "xz file object": (lambda g: open(g.path("ga930815.m3t.xz"), "rb"), varnolt.FileError,
                       r"^'.*/ga930815\.m3t\.xz': it holds xz-compressed data.*lzma\.open\(file\)"),
    "zip archive of the file system": (lambda g: g.path("ga930815.m3t.zip"), varnolt.FileError,
                                       r"^'.*\.zip': it holds a zip archive.*zipfile\.ZipFile\(path\)\.open\(member\)"),
    "HTTP URL of 400 MB by its Content-Length": (lambda g: g.url("claims400MB"), varnolt.FileError,
                                                 r"^'http://.*/claims400MB/ga930815\.m3t': it is larger than 256 MiB"),
    "streamed HTTP file of 400 MB by its Content-Length": (
        lambda g: fsspec.open(g.url("claims400MB"), block_size=0).open(), varnolt.FileError,
        r"^'http://.*/claims400MB/ga930815\.m3t': it is larger than 256 MiB"),
    "file object of 300 MiB": (lambda g: open(g.path("huge.ept"), "rb"), varnolt.FileError,
                               r"^'.*/huge\.ept': it is larger than 256 MiB"),
    "a stream that never ends": (lambda g: g.stream_past_a_lowered_limit(), varnolt.FileError,
                                 r"^'<bytes>': it is larger than"),
    "a folder": (lambda g: g.folder, IsADirectoryError, r"Is a directory: '.*'$"),
}


@pytest.mark.parametrize("case", REFUSED)
def test_a_source_is_refused_saying_why(folder, server, monkeypatch, case):
    give, raised, words = REFUSED[case]
    giving = Giving(folder, server, monkeypatch)
    for read in (varnolt.read_table, open_dataset):
        source = give(giving)
        with pytest.raises(raised, match=words):
            read(source)
        if hasattr(source, "tell") and "300 MiB" in case:
            assert source.tell() == 0  # refused from its size, not a byte read
        if giving.endless is not None:
            assert giving.endless.given <= varnolt.sources.MAX_INPUT_BYTES + 1
    # A length past the limit is refused from HEAD alone: the body is never asked for.
    if case.startswith("HTTP URL of 400 MB"):
        assert ("HEAD", "/claims400MB/ga930815.m3t") in giving.seen
        assert ("GET", "/claims400MB/ga930815.m3t") not in giving.seen


def open_dataset(source, **options):
    return xr.open_dataset(source, engine="tomsgrid", **options)


@pytest.mark.parametrize("options, raised, words, readers", [
    # An unknown product is the option's fault, not the file's.
    (dict(product="ozon"), ValueError,
     r"^unknown product 'ozon' \(known: ozone, aerosol, reflectivity, erythemal, unknown\)$",
     (varnolt.read_table, open_dataset)),
    # A table of no cell is empty, as the tool's; a Dataset of none is refused, naming the file.
    (dict(west=10, east=10.2, south=0, north=0.1), varnolt.FileError, r"^'.*ga930815\.m3t': no cell of the grid",
     (open_dataset,)),
    (dict(filename="other.ept"), ValueError, r"^filename= names a file given by its bytes",
     (varnolt.read_table, open_dataset)),
])
def test_options_are_refused_naming_the_option_or_the_file(folder, options, raised, words, readers):
    path = os.path.join(folder, "ga930815.m3t")
    for read in readers:
        with pytest.raises(raised, match=words) as refused:
            read(path, **options)
        assert isinstance(refused.value, varnolt.FileError) == (raised is varnolt.FileError)


def test_bytes_open_with_dask_and_as_a_series_as_paths_do(tmp_path):
    paths = [make_grid(str(tmp_path), f"ga0501{d:02d}.ept", dateline=day_line("OZONE", d, 1, d, 2005),
                       field=f"day:{d}") for d in (1, 2)]
    given = [open(path, "rb").read() for path in paths]
    with xr.open_dataset(paths[0], engine="tomsgrid", chunks={}) as by_path, \
            xr.open_dataset(given[0], engine="tomsgrid", chunks={}) as by_bytes:
        assert by_bytes["total_ozone"].chunks is not None
        xr.testing.assert_identical(by_bytes.drop_vars("input_file").load(), by_path.drop_vars("input_file").load())
    with xr.open_mfdataset(paths, engine="tomsgrid") as by_path, \
            xr.open_mfdataset(given, engine="tomsgrid") as by_bytes:
        assert by_bytes["input_file"].values.tolist() == ["<bytes>", "<bytes>"]
        xr.testing.assert_identical(by_bytes.drop_vars("input_file").load(), by_path.drop_vars("input_file").load())
    # A list named by a list of names (None: the source's own), given newest first.
    names = [os.path.basename(path) for path in paths]
    with xr.open_dataset(given[::-1], engine="tomsgrid", filename=[names[1], None]) as named:
        assert named["input_file"].values.tolist() == ["<bytes #2>", names[1]]
    with pytest.raises(ValueError, match=r"filename= gives one name per file \(None for one that has its own\), not 1 for 2$"):
        xr.open_dataset(given, engine="tomsgrid", filename=[names[0]])


def test_a_series_of_urls_opens_as_its_paths(family_files, tmp_path, in_memory, server):
    # Three days as paths, in memory and on the web server, opened by open_mfdataset and as one series.
    folder = os.path.dirname(family_files["toms_288x180"])
    paths = [make_grid(folder, f"ga0501{d:02d}.ept", dateline=day_line("OZONE", d, 1, d, 2005), field=f"day:{d}")
             for d in (1, 2, 3)]
    memory = fsspec.filesystem("memory")
    urls = []
    for path in paths:
        urls.append("memory://series/" + os.path.basename(path))
        memory.pipe(urls[-1], open(path, "rb").read())
    with varnolt.open_series(paths) as expected:
        for given in (urls, [server[0] + os.path.basename(p) for p in paths]):
            with xr.open_mfdataset(given[::-1], engine="tomsgrid") as got, varnolt.open_series(given) as series:
                for ds in (got, series):
                    xr.testing.assert_equal(ds["total_ozone"], expected["total_ozone"])
                    assert ds["input_file"].values.tolist() == given


def test_what_is_no_grid_file_is_refused_as_a_path_is(tmp_path):
    with pytest.raises(ValueError, match=r"^'<bytes>': input has 2 lines; a grid needs 2163"):
        varnolt.read_table(b"shopping list\r\nmilk\r\n")
    with pytest.raises(ValueError, match=r"^'<bytes #2>': "):
        xr.open_dataset([open(SAMPLE, "rb").read(), b"milk\n"], engine="tomsgrid")
    text = tmp_path / "grid.txt"
    text.write_bytes(open(SAMPLE, "rb").read())
    with open(text, "r") as opened, pytest.raises(TypeError, match="binary mode"):
        varnolt.read_table(opened)
    with pytest.raises(TypeError, match="a path, a URL, bytes or a binary file object, not int"):
        xr.open_dataset(3, engine="tomsgrid")


def rewrite_keeping_the_time(path, other):
    """Writes the bytes of `other` over the file at `path` in place and puts its modification time back;
    its change time moves (waiting for the clock to show it)."""
    before = os.stat(path)
    data = open(other, "rb").read()
    while True:
        with open(path, "r+b") as file:
            file.write(data)
        os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
        if os.stat(path).st_ctime_ns != before.st_ctime_ns:
            return
        time.sleep(0.01)


def make_anew_keeping_the_time(path, other):
    """Deletes the file and makes it anew with the bytes of `other` (on a file system that reuses the
    inode at once, ext4's, under the same file number), its modification time put back."""
    before = os.stat(path)
    os.unlink(path)
    open(path, "wb").write(open(other, "rb").read())
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))


# A file changed so that its size and time of modification stay as they were: only its change time (or
# its file number, when the inode was not reused) tells, in this process and in a dask worker process,
# where the identity travels pickled.
@pytest.fixture(scope="module")
def worker_process():
    """One process for dask's process scheduler, started afresh (spawn), as a worker of a cluster is."""
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as pool:
        yield pool


@pytest.mark.parametrize("change", [rewrite_keeping_the_time, make_anew_keeping_the_time])
@pytest.mark.parametrize("where", ["here", "dask process"])
def test_a_file_changed_with_its_time_put_back_is_refused(tmp_path, worker_process, change, where):
    line = day_line("OZONE", 1, 1, 1, 1997)
    path = make_grid(str(tmp_path), "ga970101.ept", dateline=line, field="day:1")
    other = make_grid(str(tmp_path), "other.ept", dateline=line, field="day:2")
    assert os.path.getsize(path) == os.path.getsize(other)
    time.sleep(0.01)  # the change time of the rewrite cannot be that of the making
    before = os.stat(path)
    with xr.open_dataset(path, engine="tomsgrid", chunks={}) as ds:
        change(path, other)
        after = os.stat(path)
        assert (after.st_size, after.st_mtime_ns) == (before.st_size, before.st_mtime_ns)
        words = (r"it was changed or made anew, its time of modification kept" if change is rewrite_keeping_the_time
                 else r"(it was changed or made anew, its time of modification kept|another file took its name)")
        with pytest.raises(ValueError, match=rf"'{re.escape(path)}': it changed since it was opened \({words}\)$"):
            ds["total_ozone"].compute(**({"scheduler": "processes", "pool": worker_process} if where != "here" else {}))

