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

import varnolt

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
    assert ds["time_bnds"].shape == (DAYS, 2) and ds["lat_bnds"].dims == ("time", "lat", "nv")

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


def test_a_list_of_files_opens_at_once_as_the_series_open_mfdataset_makes(days):
    paths, shuffled = days
    with varnolt.open_series(shuffled) as series, xr.open_mfdataset(shuffled, engine="tomsgrid") as files:
        ozone = series["total_ozone"]
        assert isinstance(ozone.data, dask.array.Array) and ozone.chunks[0] == (1,) * DAYS
        assert series["lat_bnds"].dims == ("lat", "nv")
        # open_mfdataset stacks the bounds of every file along time, as it does those of NetCDF files, and
        # keeps the attributes of the first file (its title and source say one file); the crs and the
        # product, coordinates, stay one scalar each.
        stacked = ["lat_bnds", "lon_bnds"]
        assert files.attrs == dict(series.attrs, title=files.attrs["title"], source=files.attrs["source"])
        files.attrs = series.attrs
        xr.testing.assert_identical(series.drop_vars(stacked).load(), files.drop_vars(stacked).load())
        for name in stacked:
            xr.testing.assert_identical(series[name], files[name].isel(time=0, drop=True))
        assert files["crs"].dims == files["product"].dims == () and {"crs", "product"} <= set(files.coords)
        # Told to join what is the same in every file as it is (xarray's options), it gives the series.
        with xr.open_mfdataset(shuffled, engine="tomsgrid", data_vars="minimal", coords="minimal",
                               compat="override") as joined:
            joined.attrs = series.attrs
            xr.testing.assert_identical(series.load(), joined.load())
        # Each step names the file it came from, sorted by date as the steps are.
        assert files["input_file"].values.tolist() == paths
        assert files["input_first_line"].values[0] == "Day: 1 Jan  1, 2005 EP/TOMS    OZONE    GEN:00.001 Asc LECT: 11:03 AM"
    # A glob pattern, and the plain list without dask.
    with varnolt.open_series(os.path.join(os.path.dirname(paths[0]), "ga0501*.ept")) as pattern:
        assert pattern.sizes["time"] == DAYS
    with xr.open_dataset(shuffled, engine="tomsgrid") as plain:
        np.testing.assert_array_equal(plain["total_ozone"].isel(time=3).values, expected_day(3))


def test_a_series_is_refused_as_the_cube_refuses_it(days, tmp_path, family_files):
    paths, _ = days
    twin = str(tmp_path / "ga050103.ept")
    with open(paths[2], "rb") as source, open(twin, "wb") as out:
        out.write(source.read())
    for files, words in [
        ([paths[2], twin], "have the same date, 2005-01-03"),
        ([paths[0], family_files["omi_360x180"]], "holds total ozone but .* aerosol index"),
        ([paths[0], family_files["tropospheric_288x120"]], "a cube holds one grid"),
    ]:
        with pytest.raises(ValueError, match=words):
            varnolt.open_series(files)
    with pytest.raises(ValueError, match="date= gives the date of one file"):
        varnolt.open_series(paths[:2], date="2001-01-01")
    with pytest.raises(FileNotFoundError):
        varnolt.open_series(str(tmp_path / "none*.ept"))


# The tool's box and longitude options against the keywords: a plain box, boxes across the date line
# either way, and longitudes from 0 to 360 (the whole grid, and a box across 0 degrees).
@pytest.mark.parametrize("arguments, options", [
    (["--west", "-30", "--east", "45"], dict(west=-30, east=45)),
    (["--west", "170", "--east", "-170", "--south", "10"], dict(west=170, east=-170, south=10)),
    (["--west", "170", "--east", "190"], dict(west=170, east=190)),
    (["--lon-0-360"], dict(lon_0_360=True)),
    (["--west", "-10", "--east", "10", "--lon-0-360"], dict(west=-10, east=10, lon_0_360=True)),
])
def test_the_series_holds_what_the_cube_of_the_same_files_holds(days, tmp_path, arguments, options):
    paths, shuffled = days
    cube = str(tmp_path / "days.nc")
    made = subprocess.run([CONVERT, "-q", "--cube", cube, *arguments, *shuffled], capture_output=True, text=True)
    if made.returncode != 0 and "--cube" in made.stderr:
        pytest.skip("the tool was built without --cube: " + made.stderr)
    assert made.returncode == 0, made.stderr
    with xr.open_dataset(cube) as written, varnolt.open_series(shuffled, **options) as read:
        for name in ["total_ozone", "time", "lat", "lon", "time_bnds", "lat_bnds", "lon_bnds", "input_file",
                     "input_first_line"]:
            xr.testing.assert_identical(read[name].reset_coords(drop=True).load(),
                                        written[name].reset_coords(drop=True).load())
            # A fill where the cube has one (the codes' own: the Dataset keeps the file's encoding).
            assert ("_FillValue" in read[name].encoding) == ("_FillValue" in written[name].encoding), name
        assert read.attrs["Conventions"] == written.attrs["Conventions"]
        assert read["crs"].dims == written["crs"].dims == () and read["crs"].attrs == written["crs"].attrs


def test_a_series_written_by_xarray_keeps_one_scalar_crs(days, tmp_path):
    import netCDF4

    paths, _ = days
    written = str(tmp_path / "series.nc")
    with xr.open_mfdataset(paths[:3], engine="tomsgrid") as ds:
        ds.to_netcdf(written)
    with netCDF4.Dataset(written) as nc:
        assert nc["crs"].dimensions == () and nc["crs"].grid_mapping_name == "latitude_longitude"
        assert nc["total_ozone"].grid_mapping == "crs"
        assert nc["input_file"].dimensions == ("time",) and list(nc["input_file"][:]) == paths[:3]


def test_a_file_of_no_named_product_among_ozone_files_is_refused_saying_how_to_read_it(tmp_path):
    unnamed = make_grid(str(tmp_path), "m3_aug93.mon", dateline=" Month: August 1993 METEOR-3/TOMS")
    ozone = make_grid(str(tmp_path), "gm9309.ept", dateline=" Month: September 1993 EP/TOMS    OZONE    GEN:00.001")
    with pytest.raises(ValueError, match="holds unknown but .* total ozone; a series holds one product; "
                                         "the option product= ozone reads every file as ozone$"):
        varnolt.open_series([unnamed, ozone])
    made = subprocess.run([CONVERT, "-q", "--cube", str(tmp_path / "mixed.nc"), unnamed, ozone], capture_output=True,
                          text=True)
    assert made.returncode != 0 and "; --product ozone reads every file as ozone" in made.stderr
    # open_mfdataset, which opens each file on its own, refuses to join them: their product coordinates
    # conflict (xarray's words). Named, both are ozone, as one series.
    with pytest.raises(ValueError, match="conflicting values for variable 'product'"):
        xr.open_mfdataset([unnamed, ozone], engine="tomsgrid")
    with varnolt.open_series([unnamed, ozone], product="ozone") as named, \
            xr.open_mfdataset([unnamed, ozone], engine="tomsgrid", product="ozone") as joined:
        assert named["total_ozone"].shape[0] == 2 and "value" not in joined
        xr.testing.assert_equal(named["total_ozone"], joined["total_ozone"])
