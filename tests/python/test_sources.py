"""Grids from anywhere: read_table and the engine take bytes, binary file objects and fsspec URLs and
file objects (its memory file system, and HTTP from a server on 127.0.0.1 that the tests start and stop)
wherever they take a path, and give what the path gives."""
import functools
import http.server
import io
import os
import threading

import fsspec
import numpy as np
import pandas as pd
import pytest
import xarray as xr

from conftest import FAMILY

import varnolt


@pytest.fixture(scope="module")
def served(family_files):
    """An HTTP server on 127.0.0.1 serving the family's folder, for the module's tests; its base URL."""
    folder = os.path.dirname(family_files["toms_288x180"])
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}/"
    server.shutdown()
    server.server_close()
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
def test_every_way_of_giving_a_file_reads_as_its_path(family_files, in_memory, served, key, way):
    path = family_files[key]
    urls = {"memory": in_memory[key], "http": served + os.path.basename(path)}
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


def test_a_series_of_urls_opens_as_its_paths(family_files, tmp_path, in_memory, served):
    # Three days as paths, in memory and on the web server, opened by open_mfdataset and as one series.
    from conftest import day_line, make_grid

    folder = os.path.dirname(family_files["toms_288x180"])
    paths = [make_grid(folder, f"ga0501{d:02d}.ept", dateline=day_line("OZONE", d, 1, d, 2005), field=f"day:{d}")
             for d in (1, 2, 3)]
    memory = fsspec.filesystem("memory")
    urls = []
    for path in paths:
        urls.append("memory://series/" + os.path.basename(path))
        memory.pipe(urls[-1], open(path, "rb").read())
    with varnolt.open_series(paths) as expected:
        for given in (urls, [served + os.path.basename(p) for p in paths]):
            with xr.open_mfdataset(given[::-1], engine="tomsgrid") as got, varnolt.open_series(given) as series:
                for ds in (got, series):
                    xr.testing.assert_equal(ds["total_ozone"], expected["total_ozone"])
                    assert ds["input_file"].values.tolist() == given


def test_what_is_no_grid_file_is_refused_as_a_path_is(tmp_path):
    with pytest.raises(ValueError, match=r"^'<bytes>': input has 2 lines; a grid needs 2163"):
        varnolt.read_table(b"shopping list\r\nmilk\r\n")
    with pytest.raises(ValueError, match=r"^'<bytes #2>': "):
        xr.open_dataset([open(varnolt_sample(), "rb").read(), b"milk\n"], engine="tomsgrid")
    text = tmp_path / "grid.txt"
    text.write_bytes(open(varnolt_sample(), "rb").read())
    with open(text, "r") as opened, pytest.raises(TypeError, match="binary mode"):
        varnolt.read_table(opened)
    with pytest.raises(TypeError, match="a path, a URL, bytes or a binary file object, not int"):
        xr.open_dataset(3, engine="tomsgrid")


def varnolt_sample():
    from conftest import SAMPLE

    return SAMPLE
