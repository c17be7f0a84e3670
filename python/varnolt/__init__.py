"""Varnolt Converter in Python: TOMS and OMI gridded text files read by the converter's own C++ reader.

    import xarray as xr
    ds = xr.open_dataset("ga930815.ept", engine="tomsgrid")
    ds = varnolt.open_series("data/ga05*.ept")         # many files as one series, one dask chunk per file
    table = varnolt.read_table("ga930815.ept")   # pandas DataFrame: ID, Lon, Lat, Value
    table.attrs                                  # product, units, date, grid, source_file
"""
import os

from ._varnolt import NO_CODE, FileError, FillValueWarning, __version__

__all__ = ["read_table", "open_series", "FileError", "FillValueWarning", "NO_CODE", "__version__"]


def read_table(source, decode=True, grid="auto", product=None, west=None, east=None, south=None, north=None,
               drop_fill=False, ignore_999=False, lon_0_360=False):
    """The point table of a grid file as varnolt-convert writes it, as a pandas DataFrame.

    Columns ID (int64), Lon, Lat and Value (float64). With decode=True Value is the quantity the code
    stands for (NaN for the product's fill and for a field that is no code); with decode=False it is the
    code (NaN for a field that is no code, such as "***"). grid ("auto", "toms", "header"), product (a
    --product key) and the box (west, east, south, north; any one turns it on; west and east from -180 to
    360, a box across the date line as west=170 east=-170 or west=170 east=190) are the tool's options;
    drop_fill, ignore_999 and lon_0_360 those of --drop-fill, --ignore-999 and --lon-0-360. A file that
    cannot be read raises ValueError naming it and, where one is at fault, the line. Decoded values of a
    file whose product nobody named, many of whose cells hold exactly 0, warn with FillValueWarning that 0
    may be a fill (and say so in attrs["comment"]).

    The file is a path, an fsspec URL (where fsspec is installed), bytes or a binary file object. The
    DataFrame's attrs say what the table is of: product, units ("code" for codes), date (None when the
    file has none), grid and source_file.
    """
    import pandas as pd

    from . import _varnolt

    from .xarray_backend import source_of

    name, contents = source_of(source)
    options = _varnolt.ReadOptions(decode=decode, grid=grid, product=product, west=west, east=east, south=south,
                                   north=north, drop_fill=drop_fill, ignore_999=ignore_999, lon_0_360=lon_0_360)
    columns, about = _varnolt.read_table(name, contents, options)
    # The columns come in the table's order (ID, Lon, Lat, Value) and are taken as they are: four blocks, none
    # copied (naming the columns again, or consolidating the three of float64, would copy them all).
    table = pd.DataFrame(columns, copy=False)
    table.attrs.update(about)
    return table


def open_series(paths, chunks={}, **options):
    """Many grid files (a list of paths, or a glob pattern) as one Dataset sorted by date, with a dask
    chunk per file: xr.open_dataset(paths, engine="tomsgrid", chunks={}). The same Dataset as
    xr.open_mfdataset(paths, engine="tomsgrid") gives, made at once instead of file by file; the options are
    those of the backend.
    """
    import glob

    import xarray as xr

    if isinstance(paths, (str, os.PathLike)):
        pattern = os.fspath(paths)
        paths = sorted(glob.glob(pattern))
        if not paths:
            raise FileNotFoundError(f"no file matches '{pattern}'")
    return xr.open_dataset(list(paths), engine="tomsgrid", chunks=chunks, **options)
