"""The xarray backend "tomsgrid": TOMS and OMI grid files as a Dataset laid out as varnolt-convert --cube
lays out its cubes.

    xr.open_dataset("ga930815.ept", engine="tomsgrid")
    xr.open_mfdataset("data/*.ept", engine="tomsgrid")          # one time step per file, sorted by date
    xr.open_dataset(["ga050101.ept", ...], engine="tomsgrid", chunks={})   # the same, opened at once
    xr.open_dataset(fsspec.open(url).open(), engine="tomsgrid")            # a file object, or bytes

The backend gives its variables CF-encoded, as a NetCDF file holds them (the codes of a linear product
with its fill as _FillValue and its factor as scale_factor, times as numbers with units and calendar),
and xarray's own conventions code decodes them, so that every decoding keyword behaves as xarray says.

Opening reads the files' first lines only (grid, product and date); the cells are read, by the C++ reader
of the converter, when they are first needed. The arrays pickle as the paths and the options, so dask
workers read their files themselves. A file given as a file object, bytes or an fsspec URL is read whole
at opening and its bytes go with the arrays.
"""
import datetime
import os
import sys
import warnings

import numpy as np
from xarray import Dataset, Variable, conventions
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.core import indexing

from . import _varnolt
from .sources import head_of, refuse_compressed_files, sources_of

# The layout of the cubes of varnolt-convert --cube, which the Datasets take: axis names, units, bounds,
# the fill and the attribute names.
_LAYOUT = _varnolt.CUBE_LAYOUT

# The value that marks a cell without a quantity when the Dataset is written to NetCDF, as in the cubes.
CUBE_FILL = np.float32(_LAYOUT["fill"])

# The scalar coordinate that names the product of the files (a --product key).
_PRODUCT = "product"
_PRODUCT_LONG_NAME = "product of the grid files"


def _date_text(date):
    """The date option as the reader takes it: "YYYY-MM-DD" for a day, "YYYY-MM" for a month."""
    if date is None or isinstance(date, str):
        return date
    if isinstance(date, (datetime.date, np.datetime64)):
        return str(np.datetime64(date, "D"))
    raise TypeError(f"date must be a text YYYY-MM-DD or YYYY-MM, or a date, not {type(date).__name__}")


def caller_stacklevel():
    """The stacklevel that points a warning of the caller of this function at the user's line: the first
    frame outside varnolt, xarray and dask."""
    frame, level = sys._getframe(1), 1
    while frame is not None and frame.f_globals.get("__name__", "").split(".")[0] in ("varnolt", "xarray", "dask"):
        frame, level = frame.f_back, level + 1
    return level


class TomsGridArray(BackendArray):
    """The cells of files as a (time, lat, lon) array, one time step per file, CF-encoded (`decode`) or the
    raw codes; a file is read whole when one of its cells is first needed, and only then. `opened` holds
    what each file was when it was opened (identity, date, product, grid): a file that is no longer that
    when it is read is refused."""

    def __init__(self, names, contents, grid, product, window, decode, dtype, date=None, opened=None):
        self.names = list(names)
        self.contents = list(contents)
        self.grid = grid
        self.product = product
        self.window = window
        self.decode = decode
        self.date = date
        self.opened = list(opened) if opened is not None else [None] * len(self.names)
        self.shape = (len(self.names), window.band_count, window.column_count)
        self.dtype = np.dtype(dtype)

    def __getitem__(self, key):
        # Each file touched is read whole, once, and NumPy indexes the grids read with the rest of the key as
        # xarray gives it (basic, outer or vectorized), negative steps included.
        first = key.tuple[0]
        steps = np.arange(len(self.names))[first]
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
        return _varnolt.read_cells(self.names[step], self.contents[step], self.grid, self.product, self.window,
                                   self.decode, date=self.date, opened=self.opened[step])


def _axis(axis, centres, step):
    """The coordinate variable of an axis of the layout and its bounds variable."""
    half = step / 2
    coordinate = Variable((axis["name"],), centres, dict(axis["attrs"]))
    bounds = Variable((axis["name"], _LAYOUT["bounds_dimension"]), np.stack([centres - half, centres + half], axis=1))
    return coordinate, bounds


def _texts(values):
    """Texts as fixed-width NumPy strings, which dask chunks as it chunks numbers (chunks="auto")."""
    return np.array(values, dtype=str)


def _encoded_variables(info, names, contents, grid, product, decode, date):
    """The variables and attributes of the Dataset as a CF file holds them, before any decoding."""
    time_axis, lat_axis, lon_axis = _LAYOUT["time"], _LAYOUT["lat"], _LAYOUT["lon"]
    dims = (time_axis["name"], lat_axis["name"], lon_axis["name"])
    bounds_dims = (time_axis["name"], _LAYOUT["bounds_dimension"])
    times = np.asarray(info.times, dtype=np.float64)
    time = Variable(dims[:1], times[:, 0],
                    dict(time_axis["attrs"], units=_LAYOUT["time_units"], calendar=_LAYOUT["calendar"]))
    lat, lat_bounds = _axis(lat_axis, np.asarray(info.lat), info.lat_step)
    lon, lon_bounds = _axis(lon_axis, np.asarray(info.lon), info.lon_step)

    if decode:
        # The codes of a linear rule with their fill and factor; the quantities of another rule with the
        # cubes' fill.
        attrs = dict(info.attrs)
        if info.linear:
            dtype, attrs["_FillValue"] = np.int16, np.int16(info.fill_code)
            if info.scale_factor is not None:
                attrs["scale_factor"] = info.scale_factor
        else:
            dtype, attrs["_FillValue"] = np.float32, CUBE_FILL
        hints = [hint for hint in dict.fromkeys(info.zero_hints) if hint]
        if hints:
            attrs["comment"] = "\n".join(hints)
    else:
        dtype = np.int16
        attrs = {"long_name": info.long_name + " code", "fill_code": info.fill_code, "no_code": _varnolt.NO_CODE}
    opened = list(info.opened)
    cells = indexing.LazilyIndexedArray(TomsGridArray(names, contents, grid, product, info.window, decode, dtype,
                                                      date=date, opened=opened))
    # One chunk per file when dask is asked for (chunks={}), for every variable along time.
    per_file = {"preferred_chunks": dict(zip(dims, (1, len(info.lat), len(info.lon))))}
    data = Variable(dims, cells, attrs, encoding=per_file)

    # Which file each step comes from, and its first line, as the cube keeps them.
    (file_name, file_long_name), (line_name, line_long_name) = _LAYOUT["input_file"], _LAYOUT["input_first_line"]
    variables = {
        time_axis["name"]: time, lat_axis["name"]: lat, lon_axis["name"]: lon,
        time_axis["bounds"]: Variable(bounds_dims, times[:, 1:], encoding=per_file),
        lat_axis["bounds"]: lat_bounds, lon_axis["bounds"]: lon_bounds,
        info.variable: data,
        file_name: Variable(dims[:1], _texts(info.names), {"long_name": file_long_name}, encoding=per_file),
        line_name: Variable(dims[:1], _texts(info.first_lines), {"long_name": line_long_name}, encoding=per_file),
        _LAYOUT["crs"]: Variable((), np.int32(_LAYOUT["crs_value"]), dict(info.crs)),
        _PRODUCT: Variable((), np.array(info.product), {"long_name": _PRODUCT_LONG_NAME}),
    }
    # The global attributes of the cube of the same files (but its history). The grid mapping and the product
    # are scalar coordinates, which open_mfdataset keeps scalar: it refuses files of other products, as a
    # series refuses them, their product coordinates being in conflict. The bounds are data variables, as
    # xr.open_dataset shows them in a cube: open_mfdataset stacks them along time like the cells, where as
    # coordinates they would be compared and joined file by file, dask array by dask array, which doubles
    # the time of a year's open_mfdataset (decode_coords="all" makes them coordinates, as xarray does with
    # the cube).
    attributes = dict(info.attributes)
    attributes["coordinates"] = " ".join([_LAYOUT["crs"], _PRODUCT])
    return variables, attributes


def open_tomsgrid(filename_or_obj, grid="auto", product=None, date=None, west=None, east=None, south=None,
                  north=None, decode=True, drop_variables=None, lon_0_360=False, mask_and_scale=None,
                  decode_times=None, decode_coords=None, use_cftime=None, concat_characters=None,
                  decode_timedelta=None, filename=None):
    """The Dataset of one grid file, or of a list of them as one series sorted by date; see
    TomsGridBackendEntrypoint for the options."""
    names, contents = sources_of(filename_or_obj, filename)
    date = _date_text(date)
    try:
        info = _varnolt.describe(names, contents, grid=grid, product=product, date=date, west=west, east=east,
                                 south=south, north=north, lon_0_360=lon_0_360)
    except _varnolt.FileError:
        refuse_compressed_files(names, contents)
        raise
    if decode:
        for hint in dict.fromkeys(info.zero_hints):
            if hint:
                warnings.warn(hint, _varnolt.FillValueWarning, stacklevel=caller_stacklevel())
    # The files in the order of the series.
    order = {name: at for at, name in enumerate(names)}
    contents = [contents[order[name]] for name in info.names]
    variables, attributes = _encoded_variables(info, info.names, contents, grid, product, decode, date)

    # xarray's own decoding, each keyword as it documents it (None: its default).
    def chosen(value, default=True):
        return default if value is None else value

    variables, attributes, coord_names = conventions.decode_cf_variables(
        variables, attributes, concat_characters=chosen(concat_characters),
        mask_and_scale=chosen(mask_and_scale), decode_times=chosen(decode_times),
        decode_coords=chosen(decode_coords), drop_variables=drop_variables, use_cftime=use_cftime,
        decode_timedelta=decode_timedelta)
    dataset = Dataset(variables, attrs=attributes)
    dataset = dataset.set_coords(coord_names.intersection(variables))
    # Nothing stays open: every read opens, reads and closes its file.
    dataset.set_close(_nothing_to_close)
    return dataset


def _nothing_to_close():
    pass


# The extensions of files of other formats, which guess_can_open does not open to find out.
_OTHER_FORMATS = frozenset(
    ".nc .nc3 .nc4 .cdf .netcdf .h5 .hdf .hdf4 .hdf5 .he5 .zarr .tif .tiff .grib .grib1 .grib2 .grb .grb2 .gb2 "
    ".zip .tar .png .jpg .jpeg .csv .json .parquet".split())


def _guess(filename_or_obj):
    if isinstance(filename_or_obj, (str, os.PathLike)):
        name = os.fsdecode(os.fspath(filename_or_obj))
        bare = name[:-3] if name.lower().endswith(".gz") else name
        if os.path.splitext(bare.rstrip("/\\"))[1].lower() in _OTHER_FORMATS:
            return False
        if _varnolt.is_grid_file_name(os.fsencode(bare)):
            return True
    head = head_of(filename_or_obj)
    return head is not None and _varnolt.looks_like_grid(head)


class TomsGridBackendEntrypoint(BackendEntrypoint):
    """TOMS and OMI grid files read by Varnolt Converter.

    Options: grid ("auto", "toms" or "header", as varnolt-convert --grid), product (a --product key:
    "ozone", "aerosol", "reflectivity", "erythemal", "unknown"), date ("YYYY-MM-DD", "YYYY-MM" or a date:
    in place of the file's own), west/east/south/north (the cells whose centres lie inside the box; any one
    turns it on; as the tool's --west/--east, west and east run from -180 to 360 and a box across the date
    line, west=170 east=-170 or west=170 east=190, takes the cells there), decode (False: the raw codes as
    int16 instead of the quantities), lon_0_360 (True: longitudes from 0 to 360 degrees, as --lon-0-360).

    xarray's own keywords act as on a NetCDF file, by xarray's own code: mask_and_scale=False gives a
    linear product's codes as int16 with the product's fill code as _FillValue (a field that is no code
    reads as the fill) and its factor as scale_factor, and another product's quantities with -999 as
    _FillValue; decode_times=False gives the times as days since 1970-01-01; use_cftime=True gives them as
    cftime dates; decode_coords="all" makes the bounds coordinates; decode_cf=False turns all of them off,
    and xr.decode_cf of that Dataset gives the default one.

    The file is a path, an fsspec URL ("https://...", "memory://...", where fsspec is installed), bytes or
    a binary file object, or a list of them. filename names one given by its bytes or as a file object
    without a name (a list of names for a list), as a file's name does: it may say the product and the
    date.

    A list of files opens as one series sorted by date, refused as varnolt-convert --cube refuses one (two
    files of one date, other products or grids, daily and monthly files mixed).
    """

    description = "TOMS and OMI gridded text files (ozone, aerosol, reflectivity, UV), read by Varnolt Converter"
    url = "https://varnolt.org/docs/python"  # the package's Documentation address (pyproject.toml)
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "grid", "product", "date", "west", "east",
                               "south", "north", "decode", "lon_0_360", "mask_and_scale", "decode_times",
                               "decode_coords", "use_cftime", "concat_characters", "decode_timedelta",
                               "filename")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, grid="auto", product=None, date=None,
                     west=None, east=None, south=None, north=None, decode=True, lon_0_360=False,
                     mask_and_scale=None, decode_times=None, decode_coords=None, use_cftime=None,
                     concat_characters=None, decode_timedelta=None, filename=None):
        return open_tomsgrid(filename_or_obj, grid=grid, product=product, date=date, west=west, east=east,
                             south=south, north=north, decode=decode, drop_variables=drop_variables,
                             lon_0_360=lon_0_360, mask_and_scale=mask_and_scale, decode_times=decode_times,
                             decode_coords=decode_coords, use_cftime=use_cftime,
                             concat_characters=concat_characters, decode_timedelta=decode_timedelta,
                             filename=filename)

    def guess_can_open(self, filename_or_obj):
        """Whether xarray, told no engine, should open this with this one: a name of a grid file (a grid
        extension, an OMI file's name, also with ".gz" after it), or a file that opens as a grid by its first
        bytes (its first line and the declaration of its grid or its first data line), as the netCDF engines
        go by their magic number. A file of a name that says another format (.nc, .tif, .zarr, .grib, ...),
        a URL and a stream are not opened to find out."""
        try:
            return _guess(filename_or_obj)
        except Exception:  # a guess that fails is no
            return False


def _bytes_without_modification_time():
    """xarray names the dask arrays of a Dataset opened with chunks= by a token of what was opened and, for
    a path, its time of modification, which it asks of anything os.fspath takes: bytes too, which it then
    takes for a path and fails on (TypeError: cannot use a string pattern on a bytes-like object). Grid
    files given as bytes have no such time: their bytes alone make the token (dask hashes them)."""
    from xarray.backends import api

    asked = getattr(api, "_get_mtime", None)
    if asked is None or getattr(asked, "bytes_have_none", False):
        return

    def _get_mtime(filename_or_obj):
        if isinstance(filename_or_obj, (bytes, bytearray, memoryview)):
            return None
        return asked(filename_or_obj)

    _get_mtime.bytes_have_none = True
    api._get_mtime = _get_mtime


_bytes_without_modification_time()
