"""A whole archive on a cluster, into Zarr: days of files opened lazily, chunked by dask ("auto" too),
written with to_zarr by a dask.distributed cluster of two worker processes on loopback, give the values
of varnolt-convert --cube of the same files. The data is small here; bench/python_bench.py times a year."""
import os
import subprocess

import numpy as np
import pytest
import xarray as xr

from conftest import CONVERT, MAKE_DAILY_GRIDS

distributed = pytest.importorskip("distributed")
pytest.importorskip("zarr")

DAYS = 20


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    folder = tmp_path_factory.mktemp("archive")
    (folder / "days").mkdir()
    subprocess.run([MAKE_DAILY_GRIDS, str(folder / "days"), "2005", str(DAYS)], check=True)
    paths = sorted(str(p) for p in (folder / "days").iterdir())
    cube = str(folder / "days.nc")
    made = subprocess.run([CONVERT, "-q", "--cube", cube, *paths], capture_output=True, text=True)
    if made.returncode != 0 and "--cube" in made.stderr:
        pytest.skip("the tool was built without --cube: " + made.stderr)
    assert made.returncode == 0, made.stderr
    return paths, cube


def assert_holds_the_cube(stored, cube):
    with xr.open_dataset(cube) as written:
        for name in ["total_ozone", "time", "lat", "lon", "time_bnds", "lat_bnds", "lon_bnds", "input_file",
                     "input_first_line", "crs"]:
            xr.testing.assert_identical(stored[name].reset_coords(drop=True).load(),
                                        written[name].reset_coords(drop=True).load())
        # The same global attributes, but the cube's history of the command that wrote it.
        assert "history" in written.attrs and "history" not in stored.attrs
        assert stored.attrs == {k: v for k, v in written.attrs.items() if k != "history"}


def test_days_go_into_zarr_on_a_cluster_of_processes_with_the_values_of_the_cube(archive, tmp_path):
    paths, cube = archive
    store = str(tmp_path / "days.zarr")
    with distributed.LocalCluster(processes=True, n_workers=2, threads_per_worker=1, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        with xr.open_dataset(paths[::-1], engine="tomsgrid", chunks={"time": 5}) as ds, \
                distributed.get_task_stream(client) as tasks:
            ds.to_zarr(store, mode="w")
        # The files were read in the workers' processes.
        assert any("TomsGridArray" in str(task["key"]) or "open_dataset" in str(task["key"]) for task in tasks.data)
        assert {task["worker"] for task in tasks.data} <= set(client.scheduler_info()["workers"])
    with xr.open_zarr(store) as stored, xr.open_dataset(paths, engine="tomsgrid") as opened:
        assert stored["total_ozone"].encoding["dtype"] == np.int16
        assert_holds_the_cube(stored, cube)
        assert_holds_the_cube(opened, cube)


def test_chunks_auto_sizes_every_variable(archive, tmp_path):
    paths, cube = archive
    with xr.open_dataset(paths, engine="tomsgrid", chunks="auto") as ds:
        assert ds["input_file"].dtype.kind == "U" and ds["input_first_line"].dtype.kind == "U"
        assert ds["total_ozone"].chunks is not None and ds["input_file"].chunks is not None
        store = str(tmp_path / "auto.zarr")
        ds.to_zarr(store, mode="w")
    with xr.open_zarr(store) as stored:
        assert_holds_the_cube(stored, cube)
