"""xr.open_mfdataset(..., engine="tomsgrid"): days given out of order come out sorted by date, each file
is read only when its slice is needed, the lazy arrays pickle, and dask.distributed workers read the files
themselves (parallel=True on a LocalCluster of two worker processes) with the same values."""
import os
import pickle
import random
import subprocess

import dask.array
import numpy as np
import pytest
import xarray as xr

from conftest import CONVERT, MAKE_DAILY_GRIDS, make_grid

DAYS = 12


def expected_day(d):
    """The cells make_daily_grids writes for day d (0 = 1 January): the southern band is ozone's fill."""
    i = np.arange(288)[np.newaxis, :]
    j = np.arange(180)[:, np.newaxis]
    values = (200 + (i + 3 * j + d) % 300).astype(np.float32)
    values[0] = np.nan
    return values


@pytest.fixture(scope="module")
def days(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("days"))
    subprocess.run([MAKE_DAILY_GRIDS, folder, "2005", str(DAYS)], check=True)
    paths = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    shuffled = list(paths)
    random.Random(7).shuffle(shuffled)
    assert shuffled != paths
    return paths, shuffled


def test_days_out_of_order_are_sorted_by_date_and_read_lazily(days, tmp_path):
    paths, shuffled = days
    # Copies, so that one can be damaged after opening.
    copies = []
    for path in shuffled:
        copy = tmp_path / os.path.basename(path)
        copy.write_bytes(open(path, "rb").read())
        copies.append(str(copy))
    ds = xr.open_mfdataset(copies, engine="tomsgrid")
    ozone = ds["total_ozone"]
    assert isinstance(ozone.data, dask.array.Array)
    assert ozone.shape == (DAYS, 180, 288) and ozone.chunks[0] == (1,) * DAYS
    expected_times = np.arange("2005-01-01", f"2005-01-{DAYS + 1:02d}", dtype="datetime64[D]").astype("datetime64[ns]")
    np.testing.assert_array_equal(ds["time"].values, expected_times)
    assert ds["time_bnds"].shape == (DAYS, 2) and ds["lat_bnds"].dims == ("lat", "nv")

    # Nothing of the cells has been read yet: a file damaged now fails only when its own slice is loaded.
    damaged = tmp_path / "ga050105.ept"
    damaged.write_bytes(b" Day: 5 Jan  5, 2005 OZONE\r\n")
    np.testing.assert_array_equal(ozone.sel(time="2005-01-03").values, expected_day(2))
    with pytest.raises(ValueError, match="ga050105.ept"):
        ozone.sel(time="2005-01-05").load()
    ds.close()

    with xr.open_mfdataset(paths[::-1], engine="tomsgrid") as ds:
        loaded = ds["total_ozone"].load().values
        for d in range(DAYS):
            np.testing.assert_array_equal(loaded[d], expected_day(d))
        # The lazy dataset pickles as its paths and options, and reads the same after.
        again = pickle.loads(pickle.dumps(ds))
        xr.testing.assert_identical(again.load(), ds.load())


def test_monthly_files_make_a_monthly_series(tmp_path):
    paths = [make_grid(str(tmp_path), f"gm82{m:02d}.ept", dateline=f" Month: {name} 1982 N7/TOMS OZONE", field=f"day:{m}")
             for m, name in [(3, "March"), (1, "January"), (2, "February")]]
    with xr.open_mfdataset(paths, engine="tomsgrid") as ds:
        np.testing.assert_array_equal(ds["time"].values, np.array(
            ["1982-01-16T12:00", "1982-02-15T00:00", "1982-03-16T12:00"], "datetime64[ns]"))
        assert float(ds["total_ozone"].isel(time=1, lat=0, lon=0)) == 202


def test_parallel_open_on_a_cluster_of_two_workers_gives_the_same_values(days):
    from distributed import Client, LocalCluster

    paths, shuffled = days
    with xr.open_mfdataset(paths, engine="tomsgrid") as local:
        expected = local.load()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        with xr.open_mfdataset(shuffled, engine="tomsgrid", parallel=True) as ds:
            ds = ds.load()
            xr.testing.assert_identical(ds, expected)
        # The files were read in the workers' own processes, which loaded the module to do it.
        workers = client.run(lambda: (os.getpid(), "varnolt._varnolt" in __import__("sys").modules))
        assert len(workers) == 2 and os.getpid() not in {pid for pid, _ in workers.values()}
        assert any(loaded for _, loaded in workers.values())


def test_the_series_holds_what_the_cube_of_the_same_files_holds(days, tmp_path):
    paths, shuffled = days
    cube = str(tmp_path / "days.nc")
    made = subprocess.run([CONVERT, "-q", "--cube", cube, *shuffled], capture_output=True, text=True)
    if made.returncode != 0 and "--cube" in made.stderr:
        pytest.skip("the tool was built without --cube: " + made.stderr)
    assert made.returncode == 0, made.stderr
    with xr.open_dataset(cube) as written, \
            xr.open_mfdataset(shuffled, engine="tomsgrid", west=-30, east=45) as read:
        written = written.sel(lon=slice(-30, 45)).load()
        read = read.load()
        xr.testing.assert_allclose(read["total_ozone"], written["total_ozone"])
        for name in ["total_ozone", "time", "lat", "lon"]:
            expected = {k: v for k, v in written[name].attrs.items() if k != "_FillValue"}
            assert read[name].attrs == expected, name
        for name in ["time_bnds", "lat_bnds"]:
            np.testing.assert_array_equal(read[name].values, written[name].values)
        assert read["total_ozone"].encoding["_FillValue"] == written["total_ozone"].encoding["_FillValue"]
