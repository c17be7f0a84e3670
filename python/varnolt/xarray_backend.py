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

# The layout of the cubes of varnolt-convert --cube, which the Datasets take: axis names, units, bounds,
# the fill and the attribute names.
_LAYOUT = _varnolt.CUBE_LAYOUT

# The value that marks a cell without a quantity when the Dataset is written to NetCDF, as in the cubes.
CUBE_FILL = np.float32(_LAYOUT["fill"])

# The times the reader gives are days since this instant.
_EPOCH = np.datetime64(_LAYOUT["time_units"].split(" since ")[1], "ns")
_TIME_ENCODING = {"units": _LAYOUT["time_units"], "calendar": _LAYOUT["calendar"], "dtype": "float64"}


def _date_text(date):
    """The date option as the reader takes it: "YYYY-MM-DD" for a day, "YYYY-MM" for a month."""
    if date is None or isinstance(date, str):
        return date
    if isinstance(date, (datetime.date, np.datetime64)):
        return str(np.datetime64(date, "D"))
    raise TypeError(f"date must be a text YYYY-MM-DD or YYYY-MM, or a date, not {type(date).__name__}")


class TomsGridArray(BackendArray):
    """The cells of files as a (time, lat, lon) array, one time step per file; a file is read whole when one
    of its cells is first needed, and only then. `opened` holds what each file's first lines said when it
    was opened (date, product, grid): a file that says otherwise when it is read is refused."""

    def __init__(self, paths, grid, product, window, decode, date=None, opened=None):
        self.paths = list(paths)
        self.grid = grid
        self.product = product
        self.window = tuple(window)
        self.decode = decode
        self.date = date
        self.opened = list(opened) if opened is not None else [None] * len(self.paths)
        self.shape = (len(self.paths), self.window[3], self.window[1])
        self.dtype = np.dtype(np.float32 if decode else np.int16)

    def __getitem__(self, key):
        # Each file touched is read whole, once, and NumPy indexes the grids read with the rest of the key as
        # xarray gives it (basic, outer or vectorized), negative steps included.
        first = key.tuple[0]
        steps = np.arange(len(self.paths))[first]
        if isinstance(first, slice):
            rest = slice(None)
        elif isinstance(first, np.ndarray):
            steps, rest = np.unique(steps, return_inverse=True)
            rest = rest.reshape(first.shape)
        else:
            steps, rest = np.atleast_1d(steps), 0
        grids = np.empty((len(steps),) + self.shape[1:], self.dtype)
        for at, step in enumerate(steps):
            grids[at] = self._read_step(int(step))
        return indexing.NumpyIndexingAdapter(grids)[type(key)((rest,) + tuple(key.tuple[1:]))]

    def _read_step(self, step):
        return _varnolt.read_cells(self.paths[step], self.grid, self.product, self.window, self.decode,
                                   date=self.date, opened=self.opened[step])


def _axis(axis, centres, step):
    """The coordinate variable of an axis of the layout and its bounds variable."""
    half = step / 2
    coordinate = Variable((axis["name"],), centres, dict(axis["attrs"]))
    bounds = Variable((axis["name"], _LAYOUT["bounds_dimension"]), np.stack([centres - half, centres + half], axis=1))
    return coordinate, bounds


def _paths(filename_or_obj):
    """One path, or a list of them."""
    if isinstance(filename_or_obj, (list, tuple)):
        return [os.fspath(p) for p in filename_or_obj]
    return [os.fspath(filename_or_obj)]


def _time_axis(times, decode_times, use_cftime):
    """The time axis and its bounds from the days since 1970 of each step (value, low, high): as dates
    (NumPy's, or cftime's with use_cftime=True), or as the numbers with their units (decode_times=False)."""
    axis = _LAYOUT["time"]
    dims, bounds_dims = (axis["name"],), (axis["name"], _LAYOUT["bounds_dimension"])
    # Decoded times keep their units in the encoding, as xarray shows a cube's.
    attrs = {k: v for k, v in axis["attrs"].items() if k != "units"}
    numbers = {"units": _TIME_ENCODING["units"], "calendar": _TIME_ENCODING["calendar"]}
    if decode_times is False:
        return Variable(dims, times[:, 0], dict(attrs, **numbers)), Variable(bounds_dims, times[:, 1:])
    if use_cftime:
        from xarray.coding.times import CFDatetimeCoder

        coder = CFDatetimeCoder(use_cftime=True)
        time = coder.decode(Variable(dims, times[:, 0], dict(attrs, **numbers)), name=axis["name"])
        bounds = coder.decode(Variable(bounds_dims, times[:, 1:], dict(numbers)), name=axis["bounds"])
        return time, bounds
    instants = (_EPOCH + np.rint(times * 86400).astype("int64").astype("timedelta64[s]")).astype("datetime64[ns]")
    return (Variable(dims, instants[:, 0], attrs, encoding=dict(_TIME_ENCODING)),
            Variable(bounds_dims, instants[:, 1:], encoding=dict(_TIME_ENCODING)))


def open_tomsgrid(filename_or_obj, grid="auto", product=None, date=None, west=None, east=None, south=None,
                  north=None, decode=True, drop_variables=None, lon_0_360=False, mask_and_scale=None,
                  decode_times=None, decode_coords=None, use_cftime=None, concat_characters=None,
                  decode_timedelta=None):
    """The Dataset of one grid file, or of a list of them as one series sorted by date; see
    TomsGridBackendEntrypoint for the options."""
    paths = _paths(filename_or_obj)
    for path in paths:
        os.stat(path)  # FileNotFoundError, PermissionError as for any file
    date = _date_text(date)
    info = _varnolt.describe(paths, grid=grid, product=product, date=date, west=west, east=east,
                             south=south, north=north, lon_0_360=lon_0_360)
    time_axis, lat_axis, lon_axis = _LAYOUT["time"], _LAYOUT["lat"], _LAYOUT["lon"]
    time, time_bounds = _time_axis(np.array(info["times"], dtype=np.float64), decode_times, use_cftime)
    lat, lat_bounds = _axis(lat_axis, info["lat"], info["lat_step"])
    lon, lon_bounds = _axis(lon_axis, info["lon"], info["lon_step"])

    # mask_and_scale=False: the codes as the file holds them, with the fill and the factor as attributes.
    packed = decode and mask_and_scale is False
    opened = [(day, info["product"], info["geometry"]) for day in info["dates"]]
    cells = indexing.LazilyIndexedArray(TomsGridArray(info["paths"], grid, product, info["window"],
                                                      decode and not packed, date=date, opened=opened))
    if packed:
        attrs = dict(info["attrs"])
        attrs.update({"_FillValue": np.int16(info["fill_code"]), "missing_value": np.int16(_varnolt.NO_CODE)})
        if info["scale_factor"] is None:
            # Codes of a rule that is no factor: no units, no standard name.
            attrs.pop("units", None)
            attrs.pop("standard_name", None)
            attrs["long_name"] += " code"
        elif info["scale_factor"] != 1:
            attrs["scale_factor"] = info["scale_factor"]
        encoding = {}
    elif decode:
        attrs = dict(info["attrs"])
        encoding = {"_FillValue": CUBE_FILL}
    else:
        attrs = {"long_name": info["long_name"] + " code", "fill_code": info["fill_code"],
                 "no_code": _varnolt.NO_CODE}
        encoding = {}
    # One chunk per file when dask is asked for (chunks={}).
    dims = (time_axis["name"], lat_axis["name"], lon_axis["name"])
    encoding["preferred_chunks"] = dict(zip(dims, (1, len(info["lat"]), len(info["lon"]))))
    data = Variable(dims, cells, attrs, encoding=encoding)

    header = info["header_lines"]
    # Which file each step comes from, and its first line, as the cube keeps them.
    (file_name, file_long_name), (line_name, line_long_name) = _LAYOUT["input_file"], _LAYOUT["input_first_line"]
    input_file = Variable(dims[:1], np.array(info["paths"], dtype=object), {"long_name": file_long_name})
    input_first_line = Variable(dims[:1], np.array(info["first_lines"], dtype=object), {"long_name": line_long_name})
    # The bounds are data variables, as xr.open_dataset shows them in a cube: open_mfdataset then stacks
    # them along time like the cells, where coordinates would be compared file against file at great cost.
    # crs is a scalar coordinate, which open_mfdataset keeps scalar; decode_coords="all" makes the bounds
    # coordinates too, as xarray does with the cube.
    bounds_names = (time_axis["bounds"], lat_axis["bounds"], lon_axis["bounds"])
    variables = dict(zip(bounds_names, (time_bounds, lat_bounds, lon_bounds)))
    variables.update({info["variable"]: data, file_name: input_file, line_name: input_first_line})
    coords = {time_axis["name"]: time, lat_axis["name"]: lat, lon_axis["name"]: lon,
              _LAYOUT["crs"]: Variable((), np.int32(0), dict(info["crs"]))}
    if decode_coords == "all":
        for name in bounds_names:
            coords[name] = variables.pop(name)
    dataset = Dataset(
        variables,
        coords=coords,
        attrs={
            "Conventions": _LAYOUT["conventions"],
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
    turns it on; as the tool's --west/--east, west and east run from -180 to 360 and a box across the date
    line, west=170 east=-170 or west=170 east=190, takes the cells there), decode (False: the raw codes as
    int16 instead of the quantities), lon_0_360 (True: longitudes from 0 to 360 degrees, as --lon-0-360).

    xarray's own keywords: mask_and_scale=False gives the codes as int16 with the product's fill code as
    _FillValue, the code of a field that is no code (NO_CODE) as missing_value and the factor of a linear
    rule as scale_factor (xr.decode_cf then gives the quantities); decode_times=False gives the times as
    days since 1970-01-01; use_cftime=True gives them as cftime dates; decode_coords="all" makes the bounds
    coordinates; decode_cf=False turns all of them off. concat_characters and decode_timedelta have
    nothing to act on.

    A list of files opens as one series sorted by date, refused as varnolt-convert --cube refuses one (two
    files of one date, other products or grids, daily and monthly files mixed).
    """

    description = "TOMS and OMI gridded text files (ozone, aerosol, reflectivity, UV), read by Varnolt Converter"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "grid", "product", "date", "west", "east",
                               "south", "north", "decode", "lon_0_360", "mask_and_scale", "decode_times",
                               "decode_coords", "use_cftime", "concat_characters", "decode_timedelta")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, grid="auto", product=None, date=None,
                     west=None, east=None, south=None, north=None, decode=True, lon_0_360=False,
                     mask_and_scale=None, decode_times=None, decode_coords=None, use_cftime=None,
                     concat_characters=None, decode_timedelta=None):
        return open_tomsgrid(filename_or_obj, grid=grid, product=product, date=date, west=west, east=east,
                             south=south, north=north, decode=decode, drop_variables=drop_variables,
                             lon_0_360=lon_0_360, mask_and_scale=mask_and_scale, decode_times=decode_times,
                             decode_coords=decode_coords, use_cftime=use_cftime,
                             concat_characters=concat_characters, decode_timedelta=decode_timedelta)

    def guess_can_open(self, filename_or_obj):
        try:
            name = os.fsencode(os.fspath(filename_or_obj))
        except TypeError:
            return False
        return _varnolt.is_grid_file_name(name)
