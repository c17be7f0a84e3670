"""xr.open_dataset(..., engine="tomsgrid"): every grid of the family against the tool's tables cell by
cell, the layout and attributes of the cube, monthly files, the options, and bad files."""
import gzip
import io
import os
import pathlib
import re
import shutil
import subprocess
import warnings

import numpy as np
import pytest
import xarray as xr

from conftest import FAMILY, MAKE_GRID, SAMPLE, as_numbers, day_line, make_grid, tool_table

import varnolt


def cells_name(ds):
    """The name of the variable of the cells (the others are the bounds)."""
    (name,) = [name for name, variable in ds.data_vars.items() if variable.dims == ("time", "lat", "lon")]
    return name


def cells_of_table(table, ds):
    """The table's Value texts placed in a (lat, lon) grid of the dataset's cells, and the count placed."""
    lon, lat = ds["lon"].values, ds["lat"].values
    x = np.rint((table["Lon"].to_numpy() - lon[0]) / (lon[1] - lon[0])).astype(int)
    y = np.rint((table["Lat"].to_numpy() - lat[0]) / (lat[1] - lat[0])).astype(int)
    np.testing.assert_allclose(lon[x], table["Lon"], atol=1e-9)
    np.testing.assert_allclose(lat[y], table["Lat"], atol=1e-9)
    grid = np.full((lat.size, lon.size), np.nan)
    grid[y, x] = as_numbers(table["Value"])
    return grid, len(table)


@pytest.mark.parametrize("key", FAMILY)
def test_every_cell_of_every_grid_is_the_value_of_the_tools_table(family_files, key):
    path, layout = family_files[key], FAMILY[key]
    with xr.open_dataset(path, engine="tomsgrid") as ds:
        name = cells_name(ds)
        data = ds[name]
        assert data.dims == ("time", "lat", "lon")
        assert data.shape == (1, layout["bands"], layout["columns"])
        assert data.dtype == np.float32
        lat, lon = ds["lat"].values, ds["lon"].values
        assert lat[0] == layout["south"] and lon[0] == layout["west"]
        assert (np.diff(lat) == layout["latstep"]).all() and (np.diff(lon) == layout["lonstep"]).all()
        np.testing.assert_array_equal(ds["lat_bnds"].values[:, 1] - ds["lat_bnds"].values[:, 0], layout["latstep"])
        np.testing.assert_array_equal(ds["lon_bnds"].values[:, 0], lon - layout["lonstep"] / 2)

        expected, rows = cells_of_table(tool_table(path, "--decode"), ds)
        assert rows == data.size
        if "scale_factor" in data.encoding:
            # xarray decodes code x factor in float32: within a unit of the last place of the table's value.
            assert np.array_equal(np.isnan(data.values[0]), np.isnan(expected))
            np.testing.assert_array_max_ulp(data.values[0], expected.astype(np.float32), maxulp=1)
        else:
            np.testing.assert_array_equal(data.values[0], expected.astype(np.float32))

    with xr.open_dataset(path, engine="tomsgrid", decode=False) as raw:
        codes = raw[name]
        assert codes.dtype == np.int16
        expected, _ = cells_of_table(tool_table(path), raw)
        got = codes.values[0].astype(np.float64)
        got[got == varnolt.NO_CODE] = np.nan  # "***" has no code
        np.testing.assert_array_equal(got, expected)


def test_a_daily_file_reads_as_the_cube_describes_it(family_files):
    with xr.open_dataset(family_files["toms_288x180"], engine="tomsgrid") as ds:
        ozone = ds["total_ozone"]
        assert ozone.attrs["long_name"] == "total column ozone" and ozone.attrs["units"] == "DU"
        # Written back as the file holds it: the codes, with ozone's fill code.
        assert ozone.encoding["_FillValue"] == 0 and ozone.encoding["dtype"] == np.int16
        assert ds["time"].values[0] == np.datetime64("1993-08-15")
        assert (ds["time_bnds"].values[0] == np.array(["1993-08-15", "1993-08-16"], "datetime64[ns]")).all()
        assert ds["time"].encoding["units"] == "days since 1970-01-01"
        assert ds.attrs["Conventions"] == "CF-1.8"
        assert ds.attrs["date_source"] == "first line"
        assert set(ds.data_vars) == {"total_ozone", "time_bnds", "lat_bnds", "lon_bnds", "input_file",
                                     "input_first_line"}
        assert set(ds.coords) == {"time", "lat", "lon", "crs", "product"} and ds["product"].values == "ozone"
        assert ds["input_file"].values.tolist() == [family_files["toms_288x180"]]
        assert ds["input_first_line"].values.tolist() == [FAMILY["toms_288x180"]["dateline"].strip()]
        assert ozone.attrs["grid_mapping"] == "crs" and ds["crs"].attrs["grid_mapping_name"] == "latitude_longitude"
        assert ds.attrs["product"] == "ozone" and ds.attrs["product_source"] == "first line"
        assert ds.attrs["read_by"] == "TOMS rules"
        assert ds.attrs["header_lines"].splitlines()[1].startswith(" Longitudes:  288 bins")
        # Ozone's fill code 0 is missing; "999" is a value of ozone.
        assert np.isnan(ozone.isel(lat=2, lon=4)) and float(ozone.isel(lat=2, lon=3)) == 999


def test_the_sample_and_the_erythemal_products_are_named_as_in_the_cube(family_files):
    with xr.open_dataset(SAMPLE, engine="tomsgrid") as ds:
        assert cells_name(ds) == "reflectivity" and ds["reflectivity"].attrs["units"] == "percent"
        assert ds["time"].values[0] == np.datetime64("1997-01-01")
    with xr.open_dataset(family_files["erythemal_288x130"], engine="tomsgrid") as ds:
        assert cells_name(ds) == "erythemal_exposure"
        assert ds["erythemal_exposure"].attrs["units"] == "J m-2"
        assert ds.attrs["read_by"] == "declaration"


@pytest.mark.parametrize("line, middle, low, high", [
    (" Month: January 1982 N7/TOMS OZONE", "1982-01-16T12:00", "1982-01-01", "1982-02-01"),
    (" Month: February 1984 N7/TOMS OZONE", "1984-02-15T12:00", "1984-02-01", "1984-03-01"),
])
def test_a_monthly_file_stands_at_the_middle_of_its_month(tmp_path, line, middle, low, high):
    path = make_grid(str(tmp_path), "month.ept", dateline=line, field="day:0")
    with xr.open_dataset(path, engine="tomsgrid") as ds:
        assert ds["time"].values[0] == np.datetime64(middle)
        np.testing.assert_array_equal(ds["time_bnds"].values[0], np.array([low, high], "datetime64[ns]"))


def test_the_options(family_files):
    path = family_files["toms_288x180"]
    with xr.open_dataset(path, engine="tomsgrid") as whole:
        ozone = whole["total_ozone"].load()

    # The box keeps the cells whose centres lie inside it, edges included, as the tool's box does.
    with xr.open_dataset(path, engine="tomsgrid", west=-10, east=10.625, south=-5, north=5.5) as box:
        assert box["lon"].values[[0, -1]].tolist() == [-9.375, 10.625]
        assert box["lat"].values[[0, -1]].tolist() == [-4.5, 5.5]
        xr.testing.assert_identical(box["total_ozone"].load(), ozone.sel(lon=box["lon"], lat=box["lat"]))
        table = tool_table(path, "--decode", "--west", "-10", "--east", "10.625", "--south", "-5", "--north", "5.5")
        assert len(table) == box["total_ozone"].size
    with xr.open_dataset(path, engine="tomsgrid", north=-80) as south:
        assert south["lat"].values[[0, -1]].tolist() == [-89.5, -80.5] and south["lon"].size == 288

    # Another product's rule: aerosol codes are tenths.
    with xr.open_dataset(path, engine="tomsgrid", product="aerosol") as aerosol:
        assert cells_name(aerosol) == "aerosol_index" and aerosol.attrs["product_source"] == "the option product="
        values = aerosol["aerosol_index"].values[0]
        assert values[0, 1] == np.float32(ozone.values[0, 0, 1] / 10)

    # The date in place of the file's own, a day or a month.
    for date, stamp in [("2001-02-03", "2001-02-03"), (np.datetime64("2001-02-03"), "2001-02-03"),
                        ("2001-02", "2001-02-15")]:
        with xr.open_dataset(path, engine="tomsgrid", date=date) as dated:
            assert dated["time"].values[0] == np.datetime64(stamp)
            assert dated.attrs["date_source"] == "date option"

    # By the TOMS rules or strictly by the declaration: the same cells for a well-formed file.
    with xr.open_dataset(path, engine="tomsgrid", grid="header") as strict:
        assert strict.attrs["read_by"] == "declaration"
        np.testing.assert_array_equal(strict["total_ozone"].values, ozone.values)

    for options, words in [
        (dict(grid="strict"), "grid must be"),
        (dict(product="snow"), "unknown product 'snow'"),
        (dict(date="2001-02-30"), "date must be"),
        (dict(date="15/08/1993"), "date must be"),
        (dict(date="1850-06-01"), "of the years 1900 to 2199"),
        (dict(west=10, east=10), "the west and east bounds are both 10"),
        (dict(west=400), "west: '400' is not a longitude from -180 to 360"),
        (dict(south=float("nan")), "south: 'nan' is not a number of degrees"),
        (dict(south=10.2, north=10.4), "no cell of the grid"),
    ]:
        with pytest.raises(ValueError, match=words):
            xr.open_dataset(path, engine="tomsgrid", **options)


@pytest.mark.parametrize("decode", [True, False])
def test_a_box_across_the_date_line_runs_on_past_180_as_the_tools_table(family_files, decode):
    # The codes and the quantities of the columns east of 170 and then those west of -170, in one run.
    path = family_files["toms_288x180"]
    with xr.open_dataset(path, engine="tomsgrid", decode=decode, west=170, east=-170, south=-5, north=5) as box:
        assert box["lon"].values.tolist() == [170.625 + 1.25 * c for c in range(16)]
        table = varnolt.read_table(path, decode=decode, west=170, east=-170, south=-5, north=5, lon_0_360=True)
        values = box["total_ozone"].values[0].astype(np.float64)
        if not decode:
            values[values == varnolt.NO_CODE] = np.nan
        # The table's rows in file order (each band from -179.375 on), its longitudes from 0 to 360.
        rows = table.sort_values(["Lat", "Lon"])
        np.testing.assert_array_equal(rows["Lon"].to_numpy().reshape(10, 16), np.tile(box["lon"].values, (10, 1)))
        np.testing.assert_array_equal(rows["Value"].to_numpy().reshape(10, 16), values)


# Longitudes stay in the table's range, -180 to 180 or below 360, and rise along the axis; the cells are the
# table's (its rows sorted by place): from 0 to 360 a box across 0 starts east of 0, and a grid declared
# from 359.375 W is the same places a turn further east.
@pytest.mark.parametrize("declared_west", [False, True])
@pytest.mark.parametrize("options", [
    dict(west=-10, east=10, south=-5, north=5, lon_0_360=True),
    dict(west=350, east=10, south=-5, north=5, lon_0_360=True),
    dict(south=80),
    dict(south=80, lon_0_360=True),
    dict(west=-10, east=10, south=-5, north=5),
])
def test_longitudes_stay_in_the_tables_range_with_its_cells(family_files, tmp_path, declared_west, options):
    path = family_files["toms_288x180"]
    if declared_west:  # the same grid declared from 359.375 W to 0.625 W
        layout = {k: v for k, v in FAMILY["toms_288x180"].items() if k != "name"}
        path = make_grid(str(tmp_path), "west.ept", **dict(layout, west=-359.375))
    with xr.open_dataset(path, engine="tomsgrid", decode=True, **options) as box:
        lon = box["lon"].values
        assert (np.diff(lon) > 0).all(), lon
        low, high = (0, 360) if options.get("lon_0_360") else (-180, 180)
        assert low <= lon.min() and lon.max() < high, lon
        table = varnolt.read_table(path, decode=True, **options)
        rows = table.sort_values(["Lat", "Lon"])
        shape = box["total_ozone"].values[0].shape
        np.testing.assert_array_equal(rows["Lon"].to_numpy().reshape(shape), np.tile(lon, (shape[0], 1)))
        np.testing.assert_array_equal(rows["Value"].to_numpy().reshape(shape),
                                      box["total_ozone"].values[0].astype(np.float64))


def damaged(folder, family_files, name, change):
    with open(family_files["omi_360x180"], "rb") as source:
        lines = source.read().split(b"\r\n")
    lines = change(lines)
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(b"\r\n".join(lines))
    return path


def cut_line(lines, index, keep):
    lines[index] = lines[index][:keep]
    return lines


@pytest.mark.parametrize("name, change, words", [
    # Found when the cells are read: the line is named.
    ("short.epa", lambda l: cut_line(l, 56, 40), "line 57 is short"),
    ("missing.epa", lambda l: l[:1000], "line 1001 is missing"),
    ("garbage.epa", lambda l: l[:500] + [b"\x00\xff" * 40] + l[501:], "line 501"),
    # Found when the file is opened.
    ("declaration.epa", lambda l: cut_line(l, 1, 30), "grid declaration cannot be read"),
    ("empty.epa", lambda l: [], "input has 0 lines"),
    ("nodate.epa", lambda l: [b" no date here AEROSOL"] + l[1:], "gives a date"),
])
def test_a_bad_file_raises_value_error_naming_the_file_and_the_line(tmp_path, family_files, name, change, words):
    path = damaged(str(tmp_path), family_files, name, change)
    with pytest.raises(ValueError, match=words) as raised:
        xr.open_dataset(path, engine="tomsgrid").load()
    assert path in str(raised.value)


def damaged_grids():
    """The damaged 288 x 180 files of the generator: name, first line at fault, and the same by the TOMS rules
    (0 when they read the file whole)."""
    listing = subprocess.run([MAKE_GRID, "--damaged"], check=True, capture_output=True, text=True).stdout
    return [(name, int(line), int(toms_line)) for name, line, toms_line in map(str.split, listing.splitlines())]


@pytest.mark.parametrize("damage, line, toms_line", damaged_grids())
def test_a_file_that_would_not_give_the_whole_grid_raises_naming_its_line(tmp_path, damage, line, toms_line):
    path = make_grid(str(tmp_path), "ga970101.ept", damage=damage)
    reads = {"open_dataset": lambda grid: xr.open_dataset(path, engine="tomsgrid", date="1997-01-01",
                                                          grid=grid).load(),
             "read_table": lambda grid: varnolt.read_table(path, grid=grid)}
    for name, read in reads.items():
        for grid, named in [("auto", line), ("toms", toms_line)]:
            if named == 0:
                read(grid)  # the TOMS rules read no declaration
                continue
            with pytest.raises(ValueError, match=rf"line {named}\b") as raised:
                read(grid)
            assert path in str(raised.value), name


def test_a_file_without_a_date_opens_with_one_given(tmp_path, family_files):
    path = damaged(str(tmp_path), family_files, "nodate.epa", lambda l: [b" no date here AEROSOL"] + l[1:])
    with xr.open_dataset(path, engine="tomsgrid", date="2005-02-01") as ds:
        assert ds["time"].values[0] == np.datetime64("2005-02-01")
        assert ds["aerosol_index"].shape == (1, 180, 360)


def test_no_file_and_a_folder_raise_as_python_does(tmp_path):
    with pytest.raises(FileNotFoundError):
        xr.open_dataset(str(tmp_path / "none.ept"), engine="tomsgrid")
    for opening in (lambda: xr.open_dataset(str(tmp_path), engine="tomsgrid"), lambda: varnolt.read_table(tmp_path)):
        with pytest.raises(IsADirectoryError) as raised:
            opening()
        assert raised.value.filename == str(tmp_path)


def test_a_file_whose_grid_changed_after_opening_is_refused_when_read(tmp_path, family_files):
    path = tmp_path / "ga930815.ept"
    path.write_bytes(open(family_files["toms_288x180"], "rb").read())
    ds = xr.open_dataset(str(path), engine="tomsgrid")
    path.write_bytes(open(family_files["omi_360x180"], "rb").read())
    with pytest.raises(ValueError, match="grid changed since it was opened"):
        ds.load()


@pytest.mark.parametrize("first_line, shape, words", [
    # A reflectivity file replaced by an ozone file: DU would stand under reflectivity in percent.
    (day_line("OZONE", 1, 1, 1, 1997), {}, "it was a file of reflectivity of 1997-01-01 .* now a file of ozone"),
    (day_line("REFLECTIVITY", 2, 1, 2, 1997), {}, "it was a file of reflectivity of 1997-01-01 .* now a file of reflectivity of 1997-01-02"),
    (day_line("REFLECTIVITY", 1, 1, 1, 1997), dict(west=-179), "it was .*from 179.375 W.* now .*from 179 W"),
])
def test_a_file_that_changed_after_opening_is_refused_when_read(tmp_path, first_line, shape, words):
    path = make_grid(str(tmp_path), "grid.txt", dateline=day_line("REFLECTIVITY", 1, 1, 1, 1997))
    with xr.open_dataset(path, engine="tomsgrid") as ds, varnolt.open_series([path]) as chunked:
        make_grid(str(tmp_path), "grid.txt", dateline=first_line, **shape)
        for opened in (ds, chunked):
            with pytest.raises(ValueError, match="changed since it was opened: " + words):
                opened.load()
    # With the date and the product given when opened, the file's own words do not matter, but the file
    # rewritten is no longer the one opened.
    with xr.open_dataset(path, engine="tomsgrid", date="1997-01-01", product="reflectivity") as given:
        make_grid(str(tmp_path), "grid.txt", dateline=day_line("OZONE", 9, 1, 9, 1997), **shape)
        with pytest.raises(ValueError, match=r"changed since it was opened \((it was written to|its size changed)"):
            given.load()


def replace_in_place(path, other):
    """Writes the bytes of `other` over the file at `path`, which keeps its size when they have as many."""
    data = open(other, "rb").read()
    with open(path, "r+b") as file:
        file.write(data)
        file.truncate(len(data))


def replace_by_rename(path, other):
    shutil.copyfile(other, path + ".new")
    os.replace(path + ".new", path)


# A file replaced by another of the same day, product and grid with other values: whether written over in
# place (same size) or renamed over it, the Dataset opened on the first refuses to read the second.
@pytest.mark.parametrize("replace, words", [(replace_in_place, "it was written to"),
                                            (replace_by_rename, "another file took its name")])
def test_a_file_replaced_by_one_of_the_same_day_and_grid_is_refused(tmp_path, replace, words):
    line = day_line("OZONE", 1, 1, 1, 1997)
    path = make_grid(str(tmp_path), "ga970101.ept", dateline=line, field="day:1")
    other = make_grid(str(tmp_path), "other.ept", dateline=line, field="day:2")
    assert os.path.getsize(path) == os.path.getsize(other)
    with xr.open_dataset(path, engine="tomsgrid") as ds, varnolt.open_series([path]) as chunked:
        replace(path, other)
        for opened in (ds, chunked):
            with pytest.raises(ValueError, match=rf"'{re.escape(path)}': it changed since it was opened \({words}\)$"):
                opened.load()


def test_a_file_cut_after_opening_says_so_in_the_readers_words(tmp_path, family_files):
    path = str(tmp_path / "ga930815.ept")
    whole = open(family_files["toms_288x180"], "rb").read()
    open(path, "wb").write(whole)
    with xr.open_dataset(path, engine="tomsgrid") as ds:
        open(path, "wb").write(whole[:100005])
        with pytest.raises(ValueError) as refused:
            ds.load()
    with pytest.raises(ValueError) as reader:
        varnolt.read_table(path)
    said = str(reader.value).split("': ", 1)[1]
    assert str(refused.value) == (f"'{path}': it changed since it was opened (its size changed from {len(whole)} "
                                  f"to 100005 bytes): {said}")


def test_a_file_deleted_after_opening_is_not_found_as_at_opening(tmp_path, family_files):
    path = tmp_path / "ga930815.ept"
    path.write_bytes(open(family_files["toms_288x180"], "rb").read())
    ds = xr.open_dataset(str(path), engine="tomsgrid")
    path.unlink()
    with pytest.raises(FileNotFoundError) as raised:
        ds.load()
    assert raised.value.filename == str(path)


def test_a_file_that_is_no_grid_says_so_before_it_says_it_has_no_date(tmp_path):
    path = tmp_path / "notes.ept"
    path.write_bytes(b"shopping list\r\nmilk\r\n")
    with pytest.raises(ValueError) as by_table:
        varnolt.read_table(str(path))
    assert "input has 2 lines; a grid needs 2163" in str(by_table.value)
    with pytest.raises(ValueError) as by_engine:
        xr.open_dataset(str(path), engine="tomsgrid")
    assert str(by_engine.value) == str(by_table.value)


def test_many_zeros_of_an_unnamed_product_warn_that_0_may_be_a_fill(tmp_path):
    # A Meteor-3 monthly mean names no product: its polar night is 0, which is a value for all it says.
    path = make_grid(str(tmp_path), "m3_aug93.mon", dateline=" Month: August 1993 METEOR-3/TOMS", field="zeros:20")
    hint = (r"'.*m3_aug93\.mon': 5,760 cells hold exactly 0, which may be a fill value \(the polar night of an "
            r"ozone file\); if this is an ozone file, name its product: product=\"ozone\"")
    assert issubclass(varnolt.FillValueWarning, UserWarning)
    with pytest.warns(varnolt.FillValueWarning, match=hint) as warned:
        table = varnolt.read_table(path)
    assert (table["Value"] == 0).sum() == 5760 and re.fullmatch(hint, table.attrs["comment"])
    assert warned[0].filename == __file__
    # The Dataset warns when it is opened, at the caller's line, and keeps the hint in the variable's
    # comment, which reaches workers in other processes with the variable.
    for opening in (lambda: xr.open_dataset(path, engine="tomsgrid"), lambda: varnolt.open_series([path]),
                    lambda: xr.open_mfdataset([path], engine="tomsgrid")):
        with pytest.warns(varnolt.FillValueWarning, match=hint) as warned:
            ds = opening()
        assert warned[0].filename == __file__
        with ds:
            assert re.fullmatch(hint, ds["value"].attrs["comment"])
            assert int((ds["value"] == 0).sum()) == 5760
    # Named, the product says what 0 is; codes are codes: no warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert varnolt.read_table(path, product="ozone")["Value"].isna().sum() == 5760
        varnolt.read_table(path, decode=False)
        with xr.open_dataset(path, engine="tomsgrid", product="ozone") as named:
            named.load()
        with xr.open_dataset(path, engine="tomsgrid", decode=False) as codes:
            codes.load()


def test_damaged_files_raise_value_error_or_read_never_anything_else(tmp_path, family_files):
    # Bytes of two grids (by the TOMS rules and by a declaration) overwritten, cut or repeated at random
    # places: every call returns or raises ValueError, and the interpreter lives on.
    rng = np.random.default_rng(19)
    for source in [family_files["toms_288x180"], family_files["omi_360x180"]]:
        original = np.frombuffer(open(source, "rb").read(), dtype=np.uint8)
        for k in range(15):
            data = original.copy()
            at = rng.integers(0, data.size, size=rng.integers(1, 40))
            data[at] = rng.integers(0, 256, size=at.size)
            if k % 3 == 1:
                data = data[: rng.integers(0, data.size)]
            elif k % 3 == 2:
                cut = rng.integers(0, data.size)
                data = np.concatenate([data[:cut], data[cut - 500:]])
            path = tmp_path / f"damaged{k}{os.path.splitext(source)[1]}"
            path.write_bytes(data.tobytes())
            for read in [lambda: xr.open_dataset(str(path), engine="tomsgrid", date="2000-01-01").load(),
                         lambda: varnolt.read_table(str(path))]:
                try:
                    read()
                except ValueError as error:
                    assert str(path) in str(error)


@pytest.fixture(scope="module")
def guessed(tmp_path_factory, family_files):
    """Files to guess the engine of: grids under names that say nothing (a Meteor-3 monthly mean, an OMI
    grid as .dat), a gzip-compressed one, and files of other formats and text."""
    folder = tmp_path_factory.mktemp("guessed")
    mon = make_grid(str(folder), "m3_aug93.mon", dateline=" Month: August 1993 METEOR-3/TOMS")
    shutil.copyfile(family_files["omi_360x180"], folder / "aerosol.dat")
    shutil.copyfile(mon, folder / "grid.nc")  # a grid under a name of another format is not opened
    (folder / "m3_aug93.mon.gz").write_bytes(gzip.compress(open(mon, "rb").read()))
    (folder / "cube.dat").write_bytes(b"\x89HDF\r\n\x1a\n" + bytes(200))
    (folder / "notes.dat").write_bytes(b"shopping list\nmilk\neggs\nbread\n" * 10)
    (folder / "store.zarr").mkdir()
    return folder


def piped_head(path):
    reading, writing = os.pipe()
    os.write(writing, open(path, "rb").read(4096))
    os.close(writing)
    return os.fdopen(reading, "rb")


# What guess_can_open says, given a name, bytes or a file object: names of grid files say yes without
# opening, names of other formats no without opening, and anything readable without taking it up (files,
# bytes, file objects that can go back) by its first bytes.
GUESSES = {
    "grid extension": (lambda f: "ga930815.ept", True),
    "grid extension in capitals": (lambda f: "/data/GA930815.N7T", True),
    "OMI file name": (lambda f: "L3_ozone_omi_20070601.txt", True),
    "grid name under .gz": (lambda f: "ga930815.ept.gz", True),
    "URL of a grid name": (lambda f: "http://example.org/ga930815.ept", True),
    "URL of another name, not fetched": (lambda f: "http://example.org/m3_aug93.mon", False),
    "netCDF name": (lambda f: "cube.nc", False),
    "grid under a netCDF name, not opened": (lambda f: f / "grid.nc", False),
    "Zarr store": (lambda f: f / "store.zarr", False),
    "Meteor-3 monthly mean by its bytes": (lambda f: f / "m3_aug93.mon", True),
    "OMI grid as .dat by its bytes": (lambda f: str(f / "aerosol.dat"), True),
    "gzip-compressed grid by its unpacked bytes": (lambda f: pathlib.Path(f / "m3_aug93.mon.gz"), True),
    "HDF5 file": (lambda f: f / "cube.dat", False),
    "text": (lambda f: f / "notes.dat", False),
    "missing file": (lambda f: f / "none.dat", False),
    "bytes of a grid": (lambda f: open(f / "m3_aug93.mon", "rb").read(), True),
    "bytes of HDF5": (lambda f: open(f / "cube.dat", "rb").read(), False),
    "file object past its start": (lambda f: skipped(open(f / "m3_aug93.mon", "rb"), 10), True),
    "BytesIO": (lambda f: io.BytesIO(open(f / "aerosol.dat", "rb").read()), True),
    "gzip.open": (lambda f: gzip.open(f / "m3_aug93.mon.gz"), True),
    "pipe, not taken up": (lambda f: piped_head(f / "m3_aug93.mon"), False),
    "a stream that says it seeks but cannot, not taken up": (lambda f: Unseekable(f / "m3_aug93.mon"), False),
    "anything else": (lambda f: object(), False),
}


@pytest.mark.parametrize("case", GUESSES)
def test_xarray_guesses_the_engine_by_the_name_or_the_first_bytes(guessed, case):
    from varnolt.xarray_backend import TomsGridBackendEntrypoint

    source, claimed = GUESSES[case]
    given = source(guessed)
    where = given.tell() if hasattr(given, "seekable") and given.seekable() else None
    assert TomsGridBackendEntrypoint().guess_can_open(given) is claimed
    if where is not None:
        assert given.tell() == where  # a file object is left where it stood
    if isinstance(given, Unseekable) or hasattr(given, "read") and hasattr(given, "fileno") and not given.seekable():
        assert given.read(4096) == open(guessed / "m3_aug93.mon", "rb").read(4096)  # a stream is not taken up


def skipped(stream, count):
    stream.read(count)
    return stream


class Unseekable(io.BufferedReader):
    """A file object that says it can seek and cannot, as fsspec's streamed HTTP file."""

    def __init__(self, path):
        super().__init__(io.FileIO(path))

    def seekable(self):
        return True

    def seek(self, *args):
        raise ValueError("cannot seek")


def test_files_of_other_names_open_without_naming_the_engine(guessed):
    engines = xr.backends.list_engines()
    assert "TOMS" in engines["tomsgrid"].description and engines["tomsgrid"].url.startswith("https://")
    for given in (guessed / "m3_aug93.mon", open(guessed / "m3_aug93.mon", "rb")):
        with xr.open_dataset(given) as ds:
            assert ds["value"].shape == (1, 180, 288)
    with xr.open_dataset(guessed / "aerosol.dat") as ds:
        assert ds["aerosol_index"].shape == (1, 180, 360)
    # A grid still compressed is taken, to say how to open it.
    with pytest.raises(ValueError, match=r"gzip-compressed data.*gzip\.open\(path\)"):
        xr.open_dataset(guessed / "m3_aug93.mon.gz")


def test_a_grid_file_opens_without_naming_the_engine():
    with xr.open_dataset(SAMPLE) as guessed, xr.open_dataset(SAMPLE, engine="tomsgrid") as named:
        xr.testing.assert_identical(guessed, named)
