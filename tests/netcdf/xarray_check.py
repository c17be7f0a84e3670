"""A year of generated daily ozone grids as one cube, opened with xarray as its users open it.

make_daily_grids gives cell (i, j) of day d the code 200 + (i + 3 j + d) mod 300 and the southernmost
band the fill code 0. Usage: xarray_check.py VARNOLT_CONVERT MAKE_DAILY_GRIDS
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import xarray as xr


def main():
    tool, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        days = 365
        subprocess.run([generator, work, "2005", str(days)], check=True)
        names = sorted(n for n in os.listdir(work) if n.endswith(".ept"))
        # Given newest first, and with one day missing: the gap is not filled in.
        names = [n for n in reversed(names) if n != "ga050704.ept"]
        cube = os.path.join(work, "year.nc")
        subprocess.run([tool, "-q", "--cube", cube] + [os.path.join(work, n) for n in names], check=True)

        with xr.open_dataset(cube) as ds:
            ozone = ds["total_ozone"]
            assert ozone.dims == ("time", "lat", "lon"), ozone.dims
            assert ozone.shape == (days - 1, 180, 288), ozone.shape
            assert ozone.dtype == np.float32, ozone.dtype
            assert ozone.attrs["units"] == "DU", ozone.attrs
            assert ds.attrs["Conventions"] == "CF-1.8", ds.attrs

            times = ds["time"].values
            assert times[0] == np.datetime64("2005-01-01"), times[0]
            assert times[-1] == np.datetime64("2005-12-31"), times[-1]
            assert np.datetime64("2005-07-04") not in times
            assert (np.diff(times) > np.timedelta64(0)).all(), "not sorted"
            assert ds["time_bnds"].values[0, 1] == np.datetime64("2005-01-02")

            lat, lon = ds["lat"].values, ds["lon"].values
            assert lat[0] == -89.5 and lat[-1] == 89.5 and (np.diff(lat) == 1.0).all()
            assert lon[0] == -179.375 and lon[-1] == 179.375
            assert (ds["lat_bnds"].values[0] == [-90.0, -89.0]).all()

            # The fill band is missing; the others hold their codes.
            assert bool(ozone.isel(lat=0).isnull().all())
            assert not bool(ozone.isel(lat=slice(1, None)).isnull().any())
            day = 40  # 2005-02-10, the 41st file
            for i, j in [(0, 1), (287, 179), (100, 90)]:
                got = float(ozone.sel(time="2005-02-10").isel(lat=j, lon=i))
                assert got == 200 + (i + 3 * j + day) % 300, (i, j, got)
            # Selection by place, as a station series is read.
            series = ozone.sel(lat=52.0, lon=4.9, method="nearest")
            assert series.shape == (days - 1,)
    print("xarray reads the cube as described")


if __name__ == "__main__":
    main()
