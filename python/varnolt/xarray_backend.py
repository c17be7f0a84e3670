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
from __future__ import annotations

import datetime
import os
import sys
import warnings
from typing import Any, Iterable, Literal, Sequence

import numpy as np
from xarray import Dataset, Variable, conventions
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.core import indexing

from . import _varnolt
from ._typing import GridMode, GridSources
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
    """The cells of files as a (time, lat, lon) array, one time step per file, CF-encoded (options.decode)
    or the raw codes; a file is read whole when one of its cells is first needed, and only then. `opened`
    holds what each file was when it was opened (identity, date, product, grid): a file that is no longer
    that when it is read is refused."""

    def __init__(self, names, contents, options, window, dtype, opened):
        self.names = list(names)
        self.contents = list(contents)
        self.options = options
        self.window = window
        self.opened = list(opened)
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
        return _varnolt.read_cells(self.names[step], self.contents[step], self.options, self.window,
                                   self.opened[step])


def _axis(axis, centres, step):
    """The coordinate variable of an axis of the layout and its bounds variable."""
    half = step / 2
    coordinate = Variable((axis["name"],), centres, dict(axis["attrs"]))
    bounds = Variable((axis["name"], _LAYOUT["bounds_dimension"]), np.stack([centres - half, centres + half], axis=1))
    return coordinate, bounds


def _texts(values):
    """Texts as fixed-width NumPy strings, which dask chunks as it chunks numbers (chunks="auto")."""
    return np.array(values, dtype=str)


def _encoded_variables(info, contents, options):
    """The variables and attributes of the Dataset as a CF file holds them, before any decoding: the files
    as `info` describes them, in its order, `contents` holding the bytes of those given by them."""
    time_axis, lat_axis, lon_axis = _LAYOUT["time"], _LAYOUT["lat"], _LAYOUT["lon"]
    dims = (time_axis["name"], lat_axis["name"], lon_axis["name"])
    bounds_dims = (time_axis["name"], _LAYOUT["bounds_dimension"])
    times = np.array(info.times, dtype=np.float64)
    time = Variable(dims[:1], times[:, 0],
                    dict(time_axis["attrs"], units=_LAYOUT["time_units"], calendar=_LAYOUT["calendar"]))
    lat, lat_bounds = _axis(lat_axis, np.array(info.lat), info.lat_step)
    lon, lon_bounds = _axis(lon_axis, np.array(info.lon), info.lon_step)

    if options.decode:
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
    cells = indexing.LazilyIndexedArray(TomsGridArray(info.names, contents, options, info.window, dtype,
                                                      info.opened))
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


# The extensions of files of other formats, which guess_can_open does not open to find out.
_OTHER_FORMATS = frozenset(
    ".nc .nc3 .nc4 .cdf .netcdf .h5 .hdf .hdf4 .hdf5 .he5 .zarr .tif .tiff .grib .grib1 .grib2 .grb .grb2 .gb2 "
    ".zip .tar .png .jpg .jpeg .csv .json .parquet".split())


def _guess(filename_or_obj: Any) -> bool:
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
    """The xarray backend "tomsgrid": TOMS and OMI grid files read by Varnolt Converter.

    ``xr.open_dataset(path, engine="tomsgrid")`` gives a Dataset laid out as ``varnolt-convert --cube``
    lays out its cubes; a list of files opens as one series sorted by date. See `open_dataset` for the
    options.
    """

    description = "TOMS and OMI gridded text files (ozone, aerosol, reflectivity, UV), read by Varnolt Converter"
    url = "https://varnolt.org/docs/python"  # the package's Documentation address (pyproject.toml)

    def open_dataset(  # type: ignore[override]
        self,
        filename_or_obj: GridSources,
        *,
        drop_variables: str | Iterable[str] | None = None,
        grid: GridMode = "auto",
        product: str | None = None,
        date: str | datetime.date | np.datetime64 | None = None,
        west: float | None = None,
        east: float | None = None,
        south: float | None = None,
        north: float | None = None,
        decode: bool = True,
        lon_0_360: bool = False,
        mask_and_scale: bool = True,
        decode_times: bool = True,
        decode_coords: bool | Literal["coordinates", "all"] = True,
        use_cftime: bool | None = None,
        concat_characters: bool = True,
        decode_timedelta: bool | None = None,
        filename: str | Sequence[str | None] | None = None,
    ) -> Dataset:
        """Open grid files as a Dataset: ``xr.open_dataset(filename_or_obj, engine="tomsgrid", ...)``.

        Opening reads the files' first lines only; the cells are read, by the converter's C++ reader, when
        they are first needed. The backend gives its variables CF-encoded, as a NetCDF file holds them,
        and xarray's own conventions code decodes them, so that each of xarray's keywords acts as on a
        NetCDF file.

        Parameters
        ----------
        filename_or_obj : str, os.PathLike, bytes, binary file object or fsspec OpenFile, or a list of them
            The grid file: a path, an fsspec URL ("https://...", "memory://...", where fsspec is
            installed), its bytes or a binary file object (read from its start, or on from where it stands
            where it cannot go back). A list of files opens as one series sorted by date, refused as
            ``varnolt-convert --cube`` refuses one (two files of one date, other products or grids, daily
            and monthly files mixed). A source given by its bytes is named by its URL, its file object's
            name or that of the file a decompressing object reads (without ".gz", ".bz2" or ".xz"), else
            "<bytes>".
        drop_variables : str or iterable of str, optional
            Variables to leave out, as for any backend.
        grid : {"auto", "toms", "header"}, default "auto"
            How the grid is chosen, as ``varnolt-convert --grid``: the grid a file declares where it
            declares one, else the TOMS grid; the TOMS rules; or strictly the declaration.
        product : str, optional
            The product every file is read as, a ``--product`` key: "ozone", "aerosol", "reflectivity",
            "erythemal" or "unknown". By default each file's first line, else its name, tells it.
        date : str, datetime.date or numpy.datetime64, optional
            The date of the one file, in place of its own: "YYYY-MM-DD" for a day, "YYYY-MM" for a month,
            or a date.
        west, east, south, north : float, optional
            A box: the cells whose centres lie inside it; any one side turns it on. As the tool's
            ``--west`` and ``--east``, west and east run from -180 to 360 degrees and a box across the
            date line (west=170, east=-170 or west=170, east=190) takes the cells there.
        decode : bool, default True
            False gives the raw codes as int16 (with fill_code and no_code attributes) instead of the
            quantities.
        lon_0_360 : bool, default False
            Longitudes from 0 to 360 degrees, as ``--lon-0-360``.
        mask_and_scale : bool, default True
            xarray's keyword. False gives a linear product's codes as int16, with the product's fill code
            as _FillValue (a field that is no code reads as the fill) and its factor as scale_factor, and
            another product's quantities with -999 as _FillValue.
        decode_times : bool, default True
            xarray's keyword. False gives the times as days since 1970-01-01.
        decode_coords : bool or {"coordinates", "all"}, default True
            xarray's keyword. "all" makes the bounds coordinates.
        use_cftime : bool, optional
            xarray's keyword. True gives the times as cftime dates.
        concat_characters : bool, default True
            xarray's keyword.
        decode_timedelta : bool, optional
            xarray's keyword.
        filename : str or sequence of str, optional
            The name of a source given by its bytes or as a file object of no name (a list of names, None
            for those that have one, for a list of sources); the name counts as a file's name does (it may
            say the product and the date).

        Returns
        -------
        xarray.Dataset
            The cells as a variable (time, lat, lon) named by the product ("total_ozone", ...), the
            coordinates time, lat and lon with their bounds, the scalar crs, each step's file and first
            line; the attributes say where the product, date and grid came from. ``decode_cf=False``
            turns xarray's decoding off, and ``xr.decode_cf`` of that Dataset gives the default one.

        Raises
        ------
        FileError
            A file that cannot be read as a grid, naming it and, where one is at fault, the line; or
            files that make no series.
        ValueError
            An option that is not one of those above, naming it.
        FileNotFoundError
            A file that does not exist.

        Warns
        -----
        FillValueWarning
            Decoded values of a file whose product nobody named, many of whose cells hold exactly 0: 0
            may be a fill (the variable's comment says so too).
        """
        names, contents = sources_of(filename_or_obj, filename)
        options = _varnolt.ReadOptions(grid=grid, product=product, date=_date_text(date), west=west, east=east,
                                       south=south, north=north, lon_0_360=lon_0_360, decode=decode)
        try:
            info = _varnolt.describe(names, contents, options)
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
        variables, attributes = _encoded_variables(info, contents, options)
        # xarray's own decoding, each keyword as it documents it.
        variables, attributes, coord_names = conventions.decode_cf_variables(
            variables, attributes, concat_characters=concat_characters, mask_and_scale=mask_and_scale,
            decode_times=decode_times, decode_coords=decode_coords,  # type: ignore[arg-type]  # "all" too
            drop_variables=drop_variables, use_cftime=use_cftime, decode_timedelta=decode_timedelta)
        dataset = Dataset(variables, attrs=attributes)
        dataset = dataset.set_coords(coord_names.intersection(variables))
        # Nothing stays open: every read opens, reads and closes its file.
        dataset.set_close(_nothing_to_close)
        return dataset

    def guess_can_open(self, filename_or_obj: Any) -> bool:
        """Whether xarray, told no engine, should open this with this one: a name of a grid file (a grid
        extension, an OMI file's name, also with ".gz" after it), or a file that opens as a grid by its first
        bytes (its first line and the declaration of its grid or its first data line), as the netCDF engines
        go by their magic number. A file of a name that says another format (.nc, .tif, .zarr, .grib, ...),
        a URL and a stream are not opened to find out."""
        try:
            return _guess(filename_or_obj)
        except Exception:  # a guess that fails is no
            return False


def _nothing_to_close() -> None:
    pass


def _bytes_without_modification_time() -> None:
    """xarray names the dask arrays of a Dataset opened with chunks= by a token of what was opened and, for
    a path, its time of modification, which it asks of anything os.fspath takes: bytes too, which it then
    takes for a path and fails on (TypeError: cannot use a string pattern on a bytes-like object). Grid
    files given as bytes have no such time: their bytes alone make the token (dask hashes them)."""
    from xarray.backends import api

    asked = getattr(api, "_get_mtime", None)
    if asked is None or getattr(asked, "bytes_have_none", False):
        return

    def _get_mtime(filename_or_obj: Any) -> Any:
        if isinstance(filename_or_obj, (bytes, bytearray, memoryview)):
            return None
        return asked(filename_or_obj)

    _get_mtime.bytes_have_none = True
    api._get_mtime = _get_mtime


_bytes_without_modification_time()
