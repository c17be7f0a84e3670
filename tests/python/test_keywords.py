"""xarray's own keywords and indexing on the engine "tomsgrid": each keyword that xarray passes to every
backend with its effect, and keys with negative steps, arrays and points read lazily against NumPy's
indexing of the loaded cells."""
import warnings

import cftime
import numpy as np
import pytest
import xarray as xr

from conftest import day_line, make_grid

import varnolt

DAY = np.timedelta64(1, "D")


def open_ozone(path, **options):
    return xr.open_dataset(path, engine="tomsgrid", **options)


def test_mask_and_scale_false_gives_the_codes_with_the_fill_and_the_factor(family_files):
    path = family_files["toms_288x180"]
    with open_ozone(path, mask_and_scale=False) as packed, open_ozone(path) as decoded, \
            open_ozone(path, decode=False) as codes:
        ozone = packed["total_ozone"]
        assert ozone.dtype == np.int16
        # The codes as the file holds them, with CF's one fill: a field that is no code reads as the fill
        # code (0 for ozone), which decode=False keeps apart.
        raw = codes["total_ozone"].values
        assert int(raw[0, 2, 4]) == 0 and int(raw[0, 2, 5]) == varnolt.NO_CODE
        np.testing.assert_array_equal(ozone.values, np.where(raw == varnolt.NO_CODE, 0, raw))
        assert ozone.attrs["_FillValue"] == 0 and "missing_value" not in ozone.attrs
        assert ozone.attrs["units"] == "DU" and "scale_factor" not in ozone.attrs
        # xarray's own decoding of them gives the engine's quantities.
        np.testing.assert_array_equal(xr.decode_cf(packed)["total_ozone"].values, decoded["total_ozone"].values)

    # Aerosol codes are tenths: the factor stands as scale_factor, and xarray's decoding is the default's.
    with open_ozone(path, product="aerosol", mask_and_scale=False) as packed, \
            open_ozone(path, product="aerosol") as decoded:
        assert packed["aerosol_index"].dtype == np.int16
        assert packed["aerosol_index"].attrs["scale_factor"] == pytest.approx(0.1)
        assert packed["aerosol_index"].attrs["_FillValue"] == 999
        np.testing.assert_array_equal(xr.decode_cf(packed)["aerosol_index"].values, decoded["aerosol_index"].values)

    # Erythemal codes follow no linear rule: the quantities, with the cubes' fill.
    with open_ozone(path, product="erythemal", mask_and_scale=False) as packed, \
            open_ozone(path, product="erythemal") as decoded:
        exposure = packed["erythemal_exposure"]
        assert exposure.dtype == np.float32 and exposure.attrs["_FillValue"] == -999
        np.testing.assert_array_equal(exposure.values, decoded["erythemal_exposure"].fillna(-999).values)


# Every product: the Dataset undecoded, decoded by xarray, is the Dataset decoded by default, with no warning.
@pytest.mark.parametrize("product", ["ozone", "aerosol", "reflectivity", "erythemal", "unknown"])
def test_decode_cf_of_the_undecoded_dataset_is_the_default(family_files, product):
    path = family_files["toms_288x180"]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with open_ozone(path, product=product, decode_cf=False) as raw, open_ozone(path, product=product) as default, \
                open_ozone(path, product=product, mask_and_scale=False) as packed:
            xr.testing.assert_identical(xr.decode_cf(raw).load(), default.load())
            xr.testing.assert_identical(xr.decode_cf(packed).load(), default)


def test_times_as_numbers_as_cftime_dates_or_as_numpy_dates(family_files):
    path = family_files["toms_288x180"]
    with open_ozone(path) as dates:
        assert dates["time"].values[0] == np.datetime64("1993-08-15")
    with open_ozone(path, decode_times=False) as numbers:
        day = (np.datetime64("1993-08-15") - np.datetime64("1970-01-01")) / DAY
        assert numbers["time"].dtype == np.float64 and numbers["time"].values.tolist() == [day]
        assert numbers["time"].attrs["units"] == "days since 1970-01-01"
        assert numbers["time"].attrs["calendar"] == "standard"
        assert numbers["time_bnds"].values.tolist() == [[day, day + 1]]
        # xarray decodes them to the dates of the default.
        xr.testing.assert_equal(xr.decode_cf(numbers)["time"], dates["time"])
    with open_ozone(path, use_cftime=True) as cf:
        assert cf["time"].values[0] == cftime.DatetimeGregorian(1993, 8, 15)
        assert isinstance(cf.indexes["time"], xr.CFTimeIndex)
        assert cf["time_bnds"].values[0, 1] == cftime.DatetimeGregorian(1993, 8, 16)


def test_decode_coords_and_decode_cf(family_files):
    path = family_files["toms_288x180"]
    bounds = {"time_bnds", "lat_bnds", "lon_bnds"}
    with open_ozone(path) as default:
        assert "crs" in default.coords and default["crs"].dims == ()
        assert bounds <= set(default.data_vars)
    with open_ozone(path, decode_coords="all") as everything:
        assert bounds | {"crs"} <= set(everything.coords)
        # xarray keeps the attributes that name them in the encoding.
        assert everything["lat"].encoding["bounds"] == "lat_bnds"
        assert everything["total_ozone"].encoding["grid_mapping"] == "crs"
        xr.testing.assert_equal(everything.reset_coords(), default.reset_coords())
    # decode_cf=False turns every decoding off: codes and numbers.
    with open_ozone(path, decode_cf=False) as raw:
        assert raw["total_ozone"].dtype == np.int16 and raw["time"].dtype == np.float64
    # The keywords with nothing to act on are taken.
    with open_ozone(path, concat_characters=False, decode_timedelta=False) as same:
        xr.testing.assert_identical(same, default)


@pytest.fixture(scope="module")
def three_days(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("three"))
    return [make_grid(folder, f"ga0501{d:02d}.ept", dateline=day_line("OZONE", d, 1, d, 2005), field=f"day:{d}")
            for d in (3, 1, 2)]


KEYS = [
    (0, slice(None), slice(None, None, -3)),
    (0, slice(None), slice(100, 5, -7)),
    (slice(None, None, -1), slice(170, 3, -5), slice(None, None, -1)),
    (slice(2, None, -2), -1, slice(-1, 0, -13)),
    (-1, np.array([5, 1, 1, -2]), slice(None, None, -2)),
    (np.array([2, 0, 2]), slice(7, 3, -1), np.array([-1, 0, 287, 100])),
]


@pytest.mark.parametrize("key", KEYS, ids=range(len(KEYS)))
def test_keys_with_negative_steps_and_arrays_read_what_numpy_gives(three_days, key):
    with xr.open_dataset(three_days, engine="tomsgrid") as ds:
        whole = ds["total_ozone"].values
    # Orthogonal indexing, as NumPy reads each part of the key on its own axis (the last axis first, so that
    # an integer that drops an axis moves none of those before it).
    expected = whole
    for axis in reversed(range(3)):
        expected = expected[(slice(None),) * axis + (key[axis],)]
    with xr.open_dataset(three_days, engine="tomsgrid") as lazy:
        got = lazy["total_ozone"][key]
        assert got.shape == expected.shape
        np.testing.assert_array_equal(got.values, expected)
    with xr.open_dataset(three_days, engine="tomsgrid", chunks={}) as chunked:
        np.testing.assert_array_equal(chunked["total_ozone"][key].values, expected)


def test_points_picked_by_vectorized_indexing(three_days):
    with xr.open_dataset(three_days, engine="tomsgrid") as ds:
        whole = ds["total_ozone"].values
    time, lat, lon = np.array([2, 0, 2, 1]), np.array([179, 0, 5, 90]), np.array([-1, 287, 0, 144])
    with xr.open_dataset(three_days, engine="tomsgrid") as lazy:
        points = lazy["total_ozone"].isel(time=xr.DataArray(time, dims="p"), lat=xr.DataArray(lat, dims="p"),
                                          lon=xr.DataArray(lon, dims="p"))
        np.testing.assert_array_equal(points.values, whole[time, lat, lon])
        reversed_band = lazy["total_ozone"].isel(lat=xr.DataArray(lat, dims="p"), lon=xr.DataArray(lon, dims="p"),
                                                 time=slice(None, None, -1))
        np.testing.assert_array_equal(reversed_band.values, whole[::-1][:, lat, lon])
