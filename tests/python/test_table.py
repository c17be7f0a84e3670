"""varnolt.read_table: the tool's point table as a pandas DataFrame, row for row, without a file between."""
import subprocess
import sys

import numpy as np
import pytest
import xarray as xr

from conftest import CONVERT, FAMILY, MAKE_GRID, as_numbers, make_grid, tool_table

import varnolt


def assert_same_table(frame, table):
    assert list(frame.columns) == ["ID", "Lon", "Lat", "Value"]
    assert frame["ID"].dtype == np.int64 and frame["Value"].dtype == np.float64
    assert len(frame) == len(table)
    np.testing.assert_array_equal(frame["ID"], table["ID"])
    np.testing.assert_array_equal(frame["Lon"], table["Lon"])
    np.testing.assert_array_equal(frame["Lat"], table["Lat"])
    np.testing.assert_array_equal(frame["Value"], as_numbers(table["Value"]))


def undamaged_changes():
    """The generator's changes that keep every value where the rules read it (line ends, trailing blanks, card
    images of 80 columns)."""
    listing = subprocess.run([MAKE_GRID, "--undamaged"], check=True, capture_output=True, text=True).stdout
    return listing.split()


# Every grid, and the TOMS grid changed in each way that keeps its values (read against the tool's table of
# the file unchanged).
@pytest.mark.parametrize("key, change", [(k, None) for k in FAMILY if k != "omi_1440x720"] +
                         [("toms_288x180", change) for change in undamaged_changes()])
def test_the_table_of_every_grid_is_the_tools(tmp_path, family_files, key, change):
    path = family_files[key]
    read = path
    if change is not None:
        layout = {k: v for k, v in FAMILY[key].items() if k != "name"}
        read = make_grid(str(tmp_path), FAMILY[key]["name"], undamaged=change, **layout)
    assert_same_table(varnolt.read_table(read), tool_table(path, "--decode"))
    assert_same_table(varnolt.read_table(read, decode=False), tool_table(path))


@pytest.mark.parametrize("options, arguments", [
    (dict(west=-10, east=10, south=-5.5, north=5), ["--decode", "--west", "-10", "--east", "10", "--south", "-5.5",
                                                    "--north", "5"]),
    (dict(drop_fill=True), ["--decode", "--drop-fill"]),
    (dict(decode=False, ignore_999=True, south=-88), ["--ignore-999", "--south", "-88"]),
    (dict(product="erythemal", grid="header"), ["--decode", "--product", "erythemal", "--grid", "header"]),
    # Boxes across the date line either way, and longitudes from 0 to 360, as the tool takes them.
    (dict(west=170, east=190, south=-5, north=5), ["--decode", "--west", "170", "--east", "190", "--south", "-5",
                                                   "--north", "5"]),
    (dict(west=170, east=-170, decode=False), ["--west", "170", "--east", "-170"]),
    (dict(west=350, east=10, lon_0_360=True), ["--decode", "--west", "350", "--east", "10", "--lon-0-360"]),
    (dict(lon_0_360=True, south=60), ["--decode", "--lon-0-360", "--south", "60"]),
])
def test_the_options_are_the_tools(family_files, options, arguments):
    path = family_files["toms_288x180"]
    frame = varnolt.read_table(path, **options)
    assert_same_table(frame, tool_table(path, *arguments))
    assert 0 < len(frame) < 288 * 180 or "product" in options


def test_the_date_line_box_takes_the_cells_on_both_sides(family_files):
    path = family_files["toms_288x180"]
    # 8 columns east of 170 and 8 west of -170 in each of the 10 bands from -5 to 5.
    for east in (190, -170):
        frame = varnolt.read_table(path, west=170, east=east, south=-5, north=5)
        assert len(frame) == 16 * 10
        assert sorted(set(frame["Lon"])) == [-179.375 + 1.25 * c for c in range(8)] + \
            [170.625 + 1.25 * c for c in range(8)]
    shown = varnolt.read_table(path, lon_0_360=True)
    assert shown["Lon"].min() == 0.625 and shown["Lon"].max() == 359.375


@pytest.mark.parametrize("decode", [True, False])
def test_odd_fields_are_refused_as_the_tool_refuses_them(tmp_path, decode):
    # Fields that are no value (" .5", "1 2", "+12", blanks...) from line 40 on: read_table and the tool
    # both refuse the file, naming that line, rather than write text no reader expects.
    path = make_grid(str(tmp_path), "odd.ept", field="odd", dateline=FAMILY["toms_288x180"]["dateline"])
    with pytest.raises(ValueError, match=r"line 40 holds \" \.5\"") as raised:
        varnolt.read_table(path, decode=decode)
    assert path in str(raised.value)
    tool = subprocess.run([CONVERT, "-q", "-o", "-", *(["--decode"] if decode else []), path], capture_output=True)
    assert tool.returncode == 1
    assert b"line 40 holds" in tool.stderr


@pytest.mark.parametrize("options, words", [
    (dict(west=10, east=10), "the west and east bounds are both 10"),
    (dict(east=361), "east: '361' is not a longitude from -180 to 360"),
    (dict(south=5, north=-5), r"the south bound \(5\) must be less than the north bound \(-5\)"),
])
def test_a_bad_box_is_refused_as_the_tool_refuses_it(family_files, options, words):
    with pytest.raises(ValueError, match=words):
        varnolt.read_table(family_files["toms_288x180"], **options)


def test_a_bad_file_raises_value_error(tmp_path, family_files):
    with open(family_files["omi_360x180"], "rb") as source:
        text = source.read()
    path = tmp_path / "cut.epa"
    path.write_bytes(text[: len(text) // 2])
    with pytest.raises(ValueError, match=r"cut\.epa.*line \d+ is (short|missing)"):
        varnolt.read_table(str(path))
    with pytest.raises(ValueError, match="unknown product"):
        varnolt.read_table(family_files["toms_288x180"], product="snow")


def test_a_box_on_a_grid_from_0_to_360_takes_both_sides_of_0(tmp_path):
    # Centres 0.5 to 359.5: the box from -10 to 10 holds 350.5 ... 359.5 as well as 0.5 ... 9.5, as the
    # tool's table and the xarray engine hold them (its axis rising from 0.5 and below 360).
    path = make_grid(str(tmp_path), "east.txt", columns=360, bands=180, west=0.5, lonstep=1, south=-89.5,
                     latstep=1, dateline=FAMILY["omi_360x180"]["dateline"])
    frame = varnolt.read_table(path, west=-10, east=10, south=-5, north=5)
    assert_same_table(frame, tool_table(path, "--decode", "--west", "-10", "--east", "10", "--south", "-5",
                                        "--north", "5"))
    assert sorted(set(frame["Lon"])) == [x + 0.5 for x in range(10)] + [x + 0.5 for x in range(350, 360)]
    with xr.open_dataset(path, engine="tomsgrid", west=-10, east=10, south=-5, north=5) as box:
        assert box["lon"].values.tolist() == [x + 0.5 for x in range(10)] + [x + 0.5 for x in range(350, 360)]
        assert box["aerosol_index"].size == len(frame)


def test_a_table_imports_neither_xarray_nor_dask(family_files):
    # In a fresh interpreter, as a pandas user's script starts: the module and tables of a file given as a
    # path, as bytes and as a file object load pandas and the extension only.
    script = (
        "import sys, varnolt\n"
        "path = sys.argv[1]\n"
        "for given in (path, open(path, 'rb').read(), open(path, 'rb')):\n"
        "    assert len(varnolt.read_table(given)) == 288 * 180\n"
        "print(' '.join(sorted(m for m in sys.modules if m.split('.')[0] in ('xarray', 'dask', 'pandas'))))\n")
    said = subprocess.run([sys.executable, "-c", script, family_files["toms_288x180"]], check=True,
                          capture_output=True, text=True).stdout.split()
    assert "pandas" in said and not [m for m in said if m.split(".")[0] in ("xarray", "dask")]
