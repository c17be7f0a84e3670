"""xarray's own keywords and indexing on the engine "tomsgrid": each keyword that xarray passes to every
backend with its effect, and keys with negative steps, arrays and points read lazily against NumPy's
indexing of the loaded cells."""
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
        np.testing.assert_array_equal(ozone.values, codes["total_ozone"].values)
        # The fill (0 for ozone) and the field that is no code stay as codes, named as CF names them.
        assert int(ozone[0, 2, 4]) == 0 and int(ozone[0, 2, 5]) == varnolt.NO_CODE
        assert ozone.attrs["_FillValue"] == 0 and ozone.attrs["missing_value"] == varnolt.NO_CODE
        assert ozone.attrs["units"] == "DU" and "scale_factor" not in ozone.attrs
        # xarray's own decoding of them gives the engine's quantities.
        np.testing.assert_array_equal(xr.decode_cf(packed)["total_ozone"].values, decoded["total_ozone"].values)

    # Aerosol codes are tenths: the factor stands as scale_factor.
    with open_ozone(path, product="aerosol", mask_and_scale=False) as packed, \
            open_ozone(path, product="aerosol") as decoded:
        assert packed["aerosol_index"].dtype == np.int16
        assert packed["aerosol_index"].attrs["scale_factor"] == pytest.approx(0.1)
        assert packed["aerosol_index"].attrs["_FillValue"] == 999
        np.testing.assert_allclose(xr.decode_cf(packed)["aerosol_index"].values, decoded["aerosol_index"].values,
                                   rtol=1e-6)

    # Erythemal codes follow no linear rule: codes without units or factor.
    with open_ozone(path, product="erythemal", mask_and_scale=False) as packed:
        attrs = packed["erythemal_exposure"].attrs
        assert attrs["long_name"].endswith(" code") and "units" not in attrs and "scale_factor" not in attrs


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
        xr.testing.assert_identical(everything.reset_coords(), default.reset_coords())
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
