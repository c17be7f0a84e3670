"""What the tests of the Python module share: the tool and the generators the build made, grid files made
by the generator, and the tool's own point tables to compare against."""
import io
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

CONVERT = os.environ["VARNOLT_CONVERT"]
MAKE_GRID = os.environ["VARNOLT_MAKE_GRID"]
MAKE_DAILY_GRIDS = os.environ["VARNOLT_MAKE_DAILY_GRIDS"]
SAMPLE = os.environ["VARNOLT_SAMPLE"]


def day_line(product, day_of_year, month, day, year):
    """A first line naming a day and a product, as the instruments' files write it."""
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    return f" Day: {day_of_year} {months[month - 1]} {day:2d}, {year} EP/TOMS    {product}    GEN:00.001 Asc "


# Every grid of the family, by its first cell's centre and steps, with the product its file holds.
FAMILY = {
    "toms_288x180": dict(columns=288, bands=180, west=-179.375, lonstep=1.25, south=-89.5, latstep=1,
                         dateline=day_line("OZONE", 227, 8, 15, 1993), name="ga930815.ept"),
    "omi_360x180": dict(columns=360, bands=180, west=-179.5, lonstep=1, south=-89.5, latstep=1,
                        dateline=day_line("AEROSOL", 32, 2, 1, 2005), name="L3_aersl_omi_20050201.txt"),
    "omi_1440x720": dict(columns=1440, bands=720, west=-179.875, lonstep=0.25, south=-89.875, latstep=0.25,
                         dateline=day_line("REFLECTIVITY", 60, 3, 1, 2006), name="ref_1440.epr"),
    "erythemal_288x130": dict(columns=288, bands=130, west=-179.375, lonstep=1.25, south=-64.5, latstep=1,
                              dateline=day_line("Erythemal UV exposure", 200, 7, 19, 2000), name="ga000719.epe"),
    "tropospheric_288x120": dict(columns=288, bands=120, west=-179.375, lonstep=1.25, south=-59.5, latstep=1,
                                 dateline=day_line("OZONE", 1, 1, 1, 2004), name="tropo.ept"),
}


def make_grid(folder, name, **shape):
    """Writes a generated grid file (see tests/python/make_grid.cpp for the keys) and returns its path."""
    path = os.path.join(folder, name)
    subprocess.run([MAKE_GRID, path] + [f"{k}={v}" for k, v in shape.items()], check=True)
    return path


def tool_table(path, *options):
    """The point table varnolt-convert writes for the file, read by pandas: Value as text (empty: NaN)."""
    result = subprocess.run([CONVERT, "-q", "-o", "-", *options, path], check=True, capture_output=True)
    return pd.read_csv(io.BytesIO(result.stdout), sep="\t", dtype={"Value": str}, keep_default_na=False)


def as_numbers(texts):
    """Value texts as numbers, NaN where one is empty or no number ("***.0")."""
    return pd.to_numeric(pd.Series(texts).str.strip(), errors="coerce").to_numpy(dtype=np.float64)


@pytest.fixture(scope="session")
def family_files(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("family"))
    return {key: make_grid(folder, layout["name"], **{k: v for k, v in layout.items() if k != "name"})
            for key, layout in FAMILY.items()}
