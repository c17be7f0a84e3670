"""Cubes as GIS and unit tools read them: the CRS through gdalsrsinfo and gdallocationinfo -wgs84, boxes
across the date line and longitudes from 0 to 360 through GDAL and xarray, the units through UDUNITS-2.

make_daily_grids gives cell (i, j) of day d the code 200 + (i + 3 j + d) mod 300 (the southernmost band
fill), on the 288 x 180 grid: column i is centred on -179.375 + 1.25 i, band j on -89.5 + j.
Usage: cube_gis_check.py VARNOLT_CONVERT MAKE_DAILY_GRIDS
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import xarray as xr


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True).stdout


def code(i, j, day):
    return 200 + (i + 3 * j + day) % 300


def column_of(longitude):
    """The column whose cell holds the longitude (any turn of the globe)."""
    return int(((longitude + 180.0) % 360.0) // 1.25)


def value_at(cube, lon, lat, step):
    """The value gdallocationinfo reads at a WGS 84 place in time step `step` (1-based band)."""
    return float(run("gdallocationinfo", "-wgs84", "-valonly", "-b", str(step), cube, str(lon), str(lat)))


def main():
    tool, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([generator, work, "2005", "3"], check=True)
        days = [os.path.join(work, n) for n in sorted(os.listdir(work))]

        def cube(name, *options):
            path = os.path.join(work, name)
            subprocess.run([tool, "-q", *options, "--cube", path, *days], check=True)
            return path

        whole = cube("whole.nc")
        assert run("gdalsrsinfo", "-o", "epsg", whole).strip() == "EPSG:4326"
        for lon, lat, step in [(4.9, 52.1, 2), (-179.9, -45.2, 1), (179.9, 89.9, 3)]:
            i, j = column_of(lon), int(lat + 90.0)
            got = value_at(whole, lon, lat, step)
            assert got == code(i, j, step - 1), (lon, lat, step, got)

        # 170 to -170 runs on through 180; the cells come from both sides of the date line.
        across = cube("across.nc", "--west", "170", "--east", "-170", "--south", "-10", "--north", "10")
        assert run("gdalsrsinfo", "-o", "epsg", across).strip() == "EPSG:4326"
        with xr.open_dataset(across) as ds:
            lon = ds["lon"].values
            assert lon[0] == 170.625 and lon[-1] == 189.375 and (np.diff(lon) == 1.25).all(), lon
            assert ds["lat"].values[0] == -9.5 and ds["lat"].values[-1] == 9.5
            ozone = ds["total_ozone"]
            for k, longitude in enumerate(lon):
                for m, latitude in enumerate(ds["lat"].values):
                    want = code(column_of(longitude), int(latitude + 90.0), 1)
                    assert float(ozone.isel(time=1, lat=m, lon=k)) == want, (longitude, latitude)
            assert list(ds["input_file"].values) == days
            assert ds["input_first_line"].values[0].startswith("Day: 1 Jan  1, 2005 EP/TOMS")
            assert ds["total_ozone"].attrs["grid_mapping"] == "crs"
            assert ds["crs"].attrs["grid_mapping_name"] == "latitude_longitude"
        # GDAL places the raster from 170 to 190 degrees: -175 is found as 185.
        assert value_at(across, 185.0, 0.6, 1) == code(column_of(-175.0), 90, 0)

        # From 0 to 360: the axis starts east of 0 and stays monotonic.
        east = cube("east.nc", "--lon-0-360")
        with xr.open_dataset(east) as ds:
            lon = ds["lon"].values
            assert lon[0] == 0.625 and lon[-1] == 359.375 and (np.diff(lon) == 1.25).all(), lon
            got = float(ds["total_ozone"].sel(lon=200.625, lat=45.5).isel(time=2))
            assert got == code(column_of(200.625), 135, 2), got
        assert value_at(east, 200.6, 45.5, 3) == code(column_of(200.6), 135, 2)

        # The units are UDUNITS-2 units: Dobson units convert to moles of ozone per square metre.
        with xr.open_dataset(whole) as ds:
            units = ds["total_ozone"].attrs["units"]
        conversion = run("udunits2", "-H", units, "-W", "mol m-2")
        assert "0.0004462" in conversion, conversion
    print("GDAL, xarray and UDUNITS-2 read the cubes as described")


if __name__ == "__main__":
    main()
