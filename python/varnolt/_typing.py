"""The types of the public functions' parameters, for annotations (the API reference names them)."""
from __future__ import annotations

import os
from typing import IO, TYPE_CHECKING, Literal, Sequence, Union

if TYPE_CHECKING:
    from fsspec.core import OpenFile

# How the grid of a file is chosen, as varnolt-convert --grid.
GridMode = Literal["auto", "toms", "header"]

# A grid file: a path or fsspec URL, its bytes, a binary file object or an fsspec OpenFile.
GridSource = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, IO[bytes], "OpenFile"]

# One grid file, or a list of them.
GridSources = Union[GridSource, Sequence[GridSource]]
