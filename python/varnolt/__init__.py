"""Varnolt Converter in Python: TOMS and OMI gridded text files read by the converter's own C++ reader.

    import xarray as xr
    ds = xr.open_dataset("ga930815.ept", engine="tomsgrid")
    ds = varnolt.open_series("data/ga05*.ept")         # many files as one series, one dask chunk per file
    table = varnolt.read_table("ga930815.ept")   # pandas DataFrame: ID, Lon, Lat, Value
    table.attrs                                  # product, units, date, grid, source_file
"""
from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any, Dict, Literal, Sequence, Union, cast

from ._typing import GridMode, GridSource
from ._varnolt import NO_CODE, Description, FileError, FillValueWarning, OpenedFile, Window, __version__

if TYPE_CHECKING:
    import pandas as pd
    import xarray as xr

__all__ = ["read_table", "open_series", "FileError", "FillValueWarning", "NO_CODE", "Window", "OpenedFile",
           "Description", "__version__"]


def read_table(source: GridSource, decode: bool = True, grid: GridMode = "auto", product: str | None = None,
               west: float | None = None, east: float | None = None, south: float | None = None,
               north: float | None = None, drop_fill: bool = False, ignore_999: bool = False,
               lon_0_360: bool = False, filename: str | None = None) -> pd.DataFrame:
    """Read a grid file into its point table, as varnolt-convert writes it, as a pandas DataFrame.

    Parameters
    ----------
    source : str, os.PathLike, bytes, binary file object or fsspec OpenFile
        The grid file: a path, an fsspec URL (where fsspec is installed), its bytes or a binary file
        object (read from its start, or on from where it stands where it cannot go back). A source given
        by its bytes is named by its URL, its file object's name or that of the file a decompressing
        object reads (without ".gz", ".bz2" or ".xz"), else "<bytes>".
    decode : bool, default True
        True: Value is the quantity the code stands for (NaN for the product's fill and for a field that
        is no code), as ``--decode``. False: Value is the code (NaN for a field that is no code, such as
        "***").
    grid : {"auto", "toms", "header"}, default "auto"
        How the grid is chosen, as ``--grid``: the grid the file declares where it declares one, else the
        TOMS grid; the TOMS rules; or strictly the declaration.
    product : str, optional
        The product the file is read as, a ``--product`` key: "ozone", "aerosol", "reflectivity",
        "erythemal" or "unknown". By default the file's first line, else its name, tells it.
    west, east, south, north : float, optional
        A box: the rows whose cells' centres lie inside it; any one side turns it on. As the tool's
        ``--west`` and ``--east``, west and east run from -180 to 360 degrees and a box across the date
        line (west=170, east=-170 or west=170, east=190) takes the cells there.
    drop_fill : bool, default False
        Leave out the rows of the product's fill cells, as ``--drop-fill``.
    ignore_999 : bool, default False
        Leave out the rows of the cells that hold 999, as ``--ignore-999``.
    lon_0_360 : bool, default False
        Longitudes from 0 to 360 degrees, as ``--lon-0-360``.
    filename : str, optional
        The name of a source given by its bytes or as a file object of no name; the name counts as a
        file's name does (it may say the product and the date).

    Returns
    -------
    pandas.DataFrame
        Columns ID (int64), Lon, Lat and Value (float64), a row per cell in the order of the tool's
        table. Its attrs say what the table is of: product, units ("code" for codes), date (None when the
        file has none), grid, source_file and, with the warning below, comment.

    Raises
    ------
    FileError
        A file that cannot be read as a grid, naming it and, where one is at fault, the line; a source
        past the 256 MiB limit (refused from its length before it is read where it says one); bytes
        still compressed, saying how to open them.
    ValueError
        An option that is not one of those above, naming it.
    FileNotFoundError
        A file that does not exist.
    IsADirectoryError
        A folder.

    Warns
    -----
    FillValueWarning
        Decoded values of a file whose product nobody named, many of whose cells hold exactly 0: 0 may be
        a fill (attrs["comment"] says so too).

    Notes
    -----
    Neither xarray nor dask is imported.
    """
    import pandas as pd

    from . import _varnolt
    from .sources import refuse_compressed_files, source_of

    name, contents = source_of(source, filename=filename)
    options = _varnolt.ReadOptions(decode=decode, grid=grid, product=product, west=west, east=east, south=south,
                                   north=north, drop_fill=drop_fill, ignore_999=ignore_999, lon_0_360=lon_0_360)
    try:
        columns, about = _varnolt.read_table(name, contents, options)
    except _varnolt.FileError:
        refuse_compressed_files([name], [contents])
        raise
    # The columns come in the table's order (ID, Lon, Lat, Value) and are taken as they are: four blocks, none
    # copied (naming the columns again, or consolidating the three of float64, would copy them all).
    table = pd.DataFrame(columns, copy=False)
    table.attrs.update(about)
    return table


def open_series(paths: Union[str, os.PathLike[str], Sequence[GridSource]],
                chunks: Union[int, Dict[Any, Any], Literal["auto"], None] = {}, **options: Any) -> xr.Dataset:
    """Open many grid files as one Dataset sorted by date, with a dask chunk per file.

    ``xr.open_dataset(paths, engine="tomsgrid", chunks=chunks, **options)``: laid out as
    ``varnolt-convert --cube`` lays out a cube of the same files, made at once instead of file by file.
    ``xr.open_mfdataset(paths, engine="tomsgrid", data_vars="minimal", coords="minimal",
    compat="override")`` gives the same Dataset but the attributes, which are the first file's; by default
    open_mfdataset stacks lat_bnds and lon_bnds along time, as it stacks every data variable.

    Parameters
    ----------
    paths : str, os.PathLike or sequence of grid files
        A glob pattern ("data/ga05*.ept"), or the files as the backend takes them.
    chunks : int, dict, "auto" or None, default {}
        The dask chunks, as ``xr.open_dataset`` takes them: {} gives the backend's own, a chunk per file;
        None gives no dask arrays.
    **options
        The options of the backend (grid, product, west, east, south, north, decode, lon_0_360) and
        xarray's own keywords; see ``TomsGridBackendEntrypoint.open_dataset``.

    Returns
    -------
    xarray.Dataset
        The files as one series along time.

    Raises
    ------
    FileNotFoundError
        A pattern that matches no file, or a file that does not exist.
    FileError
        A file that cannot be read as a grid, or files that make no series (two of one date, other
        products or grids, daily and monthly files mixed).
    """
    import glob

    import xarray as xr

    if isinstance(paths, (str, os.PathLike)):
        pattern = os.fspath(paths)
        paths = sorted(glob.glob(pattern))
        if not paths:
            raise FileNotFoundError(f"no file matches '{pattern}'")
    # (A list, which xarray's annotations do not foresee: the backend takes one.)
    return xr.open_dataset(cast(Any, list(paths)), engine="tomsgrid", chunks=chunks, **options)
