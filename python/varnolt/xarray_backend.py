"""The xarray backend "tomsgrid": TOMS and OMI grid files as a Dataset laid out as varnolt-convert --cube
lays out its cubes.

    xr.open_dataset("ga930815.ept", engine="tomsgrid")
    xr.open_mfdataset("data/*.ept", engine="tomsgrid")          # one time step per file, sorted by date
    xr.open_dataset(["ga050101.ept", ...], engine="tomsgrid", chunks={})   # the same, opened at once

Opening reads the files' first lines only (grid, product and date); the cells are read, by the C++ reader
of the converter, when they are first needed. The arrays pickle as the paths and the options, so dask
workers read their files themselves.
"""
import datetime
import os

import numpy as np
from xarray import Dataset, Variable
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.core import indexing

from . import _varnolt

# The value that marks a cell without a quantity when the Dataset is written to NetCDF, as in the cubes.
CUBE_FILL = np.float32(-999.0)

_EPOCH = np.datetime64("1970-01-01T00:00:00", "ns")
_TIME_ENCODING = {"units": "days since 1970-01-01", "calendar": "standard", "dtype": "float64"}


def _date_text(date):
    """The date option as the reader takes it: "YYYY-MM-DD" for a day, "YYYY-MM" for a month."""
    if date is None or isinstance(date, str):
        return date
    if isinstance(date, (datetime.date, np.datetime64)):
        return str(np.datetime64(date, "D"))
    raise TypeError(f"date must be a text YYYY-MM-DD or YYYY-MM, or a date, not {type(date).__name__}")


class TomsGridArray(BackendArray):
    """The cells of files as a (time, lat, lon) array, one time step per file; a file is read whole when one
    of its cells is first needed, and only then."""

    def __init__(self, paths, grid, product, window, decode):
        self.paths = list(paths)
        self.grid = grid
        self.product = product
        self.window = tuple(window)
        self.decode = decode
        self.shape = (len(self.paths), self.window[3], self.window[1])
        self.dtype = np.dtype(np.float32 if decode else np.int16)

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.BASIC, self._read)

    def _read(self, key):
        steps = np.arange(len(self.paths))[key[0]]
        cells = np.stack([_varnolt.read_cells(self.paths[i], self.grid, self.product, self.window, self.decode)
                          for i in np.atleast_1d(steps)])
        cells = cells[(slice(None),) + tuple(key[1:])]
        return cells[0] if np.ndim(steps) == 0 else cells


def _axis(name, centres, step, standard_name, units, axis):
    half = step / 2
    coordinate = Variable((name,), centres, {"standard_name": standard_name, "long_name": standard_name,
                                             "units": units, "axis": axis, "bounds": f"{name}_bnds"})
    bounds = Variable((name, "nv"), np.stack([centres - half, centres + half], axis=1))
    return coordinate, bounds


def _paths(filename_or_obj):
    """One path, or a list of them."""
    if isinstance(filename_or_obj, (list, tuple)):
        return [os.fspath(p) for p in filename_or_obj]
    return [os.fspath(filename_or_obj)]


def open_tomsgrid(filename_or_obj, grid="auto", product=None, date=None, west=None, east=None, south=None,
                  north=None, decode=True, drop_variables=None):
    """The Dataset of one grid file, or of a list of them as one series sorted by date; see
    TomsGridBackendEntrypoint for the options."""
    paths = _paths(filename_or_obj)
    for path in paths:
        os.stat(path)  # FileNotFoundError, PermissionError as for any file
    info = _varnolt.describe(paths, grid=grid, product=product, date=_date_text(date), west=west, east=east,
                             south=south, north=north)
    times = np.array(info["times"])
    instants = (_EPOCH + np.rint(times * 86400).astype("int64").astype("timedelta64[s]")).astype("datetime64[ns]")
    time = Variable(("time",), instants[:, 0],
                    {"standard_name": "time", "long_name": "time", "axis": "T", "bounds": "time_bnds"},
                    encoding=dict(_TIME_ENCODING))
    time_bounds = Variable(("time", "nv"), instants[:, 1:], encoding=dict(_TIME_ENCODING))
    lat, lat_bounds = _axis("lat", info["lat"], info["lat_step"], "latitude", "degrees_north", "Y")
    lon, lon_bounds = _axis("lon", info["lon"], info["lon_step"], "longitude", "degrees_east", "X")

    cells = indexing.LazilyIndexedArray(TomsGridArray(info["paths"], grid, product, info["window"], decode))
    if decode:
        attrs = {"long_name": info["long_name"], "units": info["units"]}
        if info["standard_name"]:
            attrs["standard_name"] = info["standard_name"]
        attrs["grid_mapping"] = "crs"
        encoding = {"_FillValue": CUBE_FILL}
    else:
        attrs = {"long_name": info["long_name"] + " code", "fill_code": info["fill_code"],
                 "no_code": _varnolt.NO_CODE}
        encoding = {}
    # One chunk per file when dask is asked for (chunks={}).
    encoding["preferred_chunks"] = {"time": 1, "lat": len(info["lat"]), "lon": len(info["lon"])}
    data = Variable(("time", "lat", "lon"), cells, attrs, encoding=encoding)

    header = info["header_lines"]
    # The bounds are data variables, as xr.open_dataset shows them in a cube: open_mfdataset then stacks
    # them along time like the cells, where coordinates would be compared file against file at great cost.
    dataset = Dataset(
        {info["variable"]: data, "time_bnds": time_bounds, "lat_bnds": lat_bounds, "lon_bnds": lon_bounds,
         "crs": Variable((), np.int32(0), dict(info["crs"]))},
        coords={"time": time, "lat": lat, "lon": lon},
        attrs={
            "Conventions": "CF-1.8",
            "source": header[0].strip() if header else "",
            "header_lines": "\n".join(header),
            "product": info["product"],
            "product_source": info["product_source"],
            "date_source": info["date_source"],
            "grid": info["geometry"],
            "read_by": info["read_by"],
            "grid_reason": info["grid_reason"],
        },
    )
    if drop_variables:
        dataset = dataset.drop_vars(drop_variables, errors="ignore")
    # Nothing stays open: every read opens, reads and closes its file.
    dataset.set_close(_nothing_to_close)
    return dataset


def _nothing_to_close():
    pass


class TomsGridBackendEntrypoint(BackendEntrypoint):
    """TOMS and OMI grid files read by Varnolt Converter.

    Options: grid ("auto", "toms" or "header", as varnolt-convert --grid), product (a --product key:
    "ozone", "aerosol", "reflectivity", "erythemal", "unknown"), date ("YYYY-MM-DD", "YYYY-MM" or a date:
    in place of the file's own), west/east/south/north (the cells whose centres lie inside the box; any one
    turns it on), decode (False: the raw codes as int16 instead of the quantities).

    A list of files opens as one series sorted by date, refused as varnolt-convert --cube refuses one (two
    files of one date, other products or grids, daily and monthly files mixed).
    """

    description = "TOMS and OMI gridded text files (ozone, aerosol, reflectivity, UV), read by Varnolt Converter"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "grid", "product", "date", "west", "east",
                               "south", "north", "decode")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, grid="auto", product=None, date=None,
                     west=None, east=None, south=None, north=None, decode=True):
        return open_tomsgrid(filename_or_obj, grid=grid, product=product, date=date, west=west, east=east,
                             south=south, north=north, decode=decode, drop_variables=drop_variables)

    def guess_can_open(self, filename_or_obj):
        try:
            name = os.fsencode(os.fspath(filename_or_obj))
        except TypeError:
            return False
        return _varnolt.is_grid_file_name(name)
