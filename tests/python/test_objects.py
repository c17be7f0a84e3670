"""The module's typed objects as Python objects: Window, OpenedFile, Description and the ReadOptions that the
public functions pass to the extension. Each is refused at construction when it cannot be right, reads as
what it is, compares and pickles by value (hashes too where it cannot change) and documents every property;
the first three are exported from varnolt."""
import copy
import pickle

import numpy as np
import pytest

import varnolt
from varnolt import _varnolt
from varnolt._varnolt import Description, OpenedFile, ReadOptions, Window

from conftest import SAMPLE

GRID = "288 x 180 cells of 1.25 x 1 degrees from 179.375 W, 89.5 S"


@pytest.fixture(scope="module")
def described():
    return _varnolt.describe([SAMPLE], [None], ReadOptions())


def fields_of(description):
    return {name: getattr(description, name) for name, value in vars(Description).items()
            if isinstance(value, property)}


@pytest.mark.parametrize("make, words", [
    (lambda: Window(-1, 10, 0, 10, 288, 180), "first_column -1, outside the grid's columns 0 to 287"),
    (lambda: Window(288, 10, 0, 10, 288, 180), "first_column 288, outside"),
    (lambda: Window(0, 10, 0, 10, 5, 5), "column_count 10; the grid has 5 columns"),
    (lambda: Window(0, 0, 0, 10, 288, 180), "column_count 0"),
    (lambda: Window(0, 10, -1, 10, 288, 180), "first_band -1, outside the grid's bands 0 to 179"),
    (lambda: Window(0, 10, 175, 10, 288, 180), "band_count 10 from first_band 175; the grid has 180 bands"),
    (lambda: Window(0, 5, 0, 10, 288, 180, rotation=7), "rotation 7; it turns its 5 columns by 0 to 4"),
    (lambda: Window(0, 5, 0, 10, 288, 180, rotation=-1), "rotation -1"),
    (lambda: Window(0, 1, 0, 1, 0, 180), "a grid of at least 1 x 1 cells, not 0 x 180"),
    (lambda: OpenedFile("1993-02-30", "ozone", GRID), "date must be a day YYYY-MM-DD or a month YYYY-MM"),
    (lambda: OpenedFile("1993-08-15", "snow", GRID), "unknown product 'snow' \\(known: ozone, "),
    (lambda: ReadOptions(grid="strict"), "grid must be 'auto', 'toms' or 'header', not 'strict'"),
    (lambda: ReadOptions(product="snow"), "unknown product 'snow'"),
    (lambda: ReadOptions(date="15/08/1993"), "date must be"),
    (lambda: ReadOptions(west=400), "west: '400' is not a longitude from -180 to 360"),
    (lambda: ReadOptions(south=5, north=-5), r"the south bound \(5\) must be less than the north bound \(-5\)"),
])
def test_an_impossible_object_is_refused_at_construction_naming_what_is_wrong(make, words):
    with pytest.raises(ValueError, match=words):
        make()


@pytest.mark.parametrize("change, words", [
    (dict(dates=[]), "one of dates for each of its 1 names, not 0"),
    (dict(names=["a", "b"]), "for each of its 2 names, not 1"),
    (dict(times=np.zeros((1, 2))), r"times of shape \(1, 3\)"),
    (dict(lon=np.zeros(10)), "a longitude per column and a latitude per band of its window \\(288 and 180\\)"),
    (dict(product="snow"), "unknown product 'snow'"),
    (dict(names=[], dates=[], first_lines=[], opened=[], zero_hints=[], times=np.zeros((0, 3))),
     "at least one file"),
])
def test_a_description_whose_parts_disagree_is_refused(described, change, words):
    with pytest.raises(ValueError, match=words):
        Description(**dict(fields_of(described), **change))


def values(described):
    """One of each kind of value, with another that differs in one field."""
    opened = described.opened[0]
    return [
        (Window(0, 288, 0, 180, 288, 180), Window(0, 288, 0, 180, 288, 180, rotation=1)),
        (Window(280, 16, 10, 20, 288, 180, rotation=3), Window(280, 16, 10, 21, 288, 180, rotation=3)),
        (opened, OpenedFile(opened.date, opened.product, opened.grid)),
        (OpenedFile("2005-01", "OZONE", GRID), OpenedFile("2005-02", "ozone", GRID)),
        (ReadOptions(west=170, east=-170, lon_0_360=True), ReadOptions(west=170, east=190, lon_0_360=True)),
        (described, Description(**dict(fields_of(described), zero_hints=["'x': many zeros"]))),
    ]


@pytest.mark.parametrize("at", range(6))
def test_a_value_compares_copies_and_pickles_by_its_fields(described, at):
    value, other = values(described)[at]
    for again in (pickle.loads(pickle.dumps(value)), copy.copy(value), copy.deepcopy(value)):
        assert again == value and not again != value
        assert type(again) is type(value)
    assert value != other and value != "something else"
    if isinstance(value, Description):
        # A Description holds arrays: a value, but no hash.
        with pytest.raises(TypeError, match="unhashable"):
            hash(value)
        assert Description(**fields_of(value)) == value
    else:
        assert hash(pickle.loads(pickle.dumps(value))) == hash(value)
        assert len({value, copy.copy(value), other}) == 2
        # The repr reads as the call that makes the value.
        assert eval(repr(value), vars(_varnolt)) == value
        assert repr(value).startswith(type(value).__name__ + "(")


def test_a_description_reads_as_what_it_describes_and_stays_as_made(described):
    assert repr(described) == (f"<Description of 1 file, 1997-01-01: reflectivity as reflectivity on {GRID}, "
                               "a window of 288 x 180 cells>")
    for array in (described.times, described.lon, described.lat):
        with pytest.raises(ValueError, match="read-only"):
            array[0] = 1
    described.attrs["units"] = "changed"
    assert described.attrs["units"] != "changed"
    assert described.opened[0].identity is not None
    assert OpenedFile("1997-01-01", "reflectivity", GRID).identity is None


@pytest.mark.parametrize("cls", [Window, OpenedFile, Description, ReadOptions])
def test_every_class_and_property_says_what_it_is(cls):
    assert cls.__doc__ and len(cls.__doc__) > 40
    properties = {name: value for name, value in vars(cls).items() if isinstance(value, property)}
    assert properties
    for name, value in properties.items():
        assert value.__doc__ and not value.__doc__.startswith("(self"), f"{cls.__name__}.{name}"


def test_the_objects_are_exported_from_varnolt():
    for name in ("Window", "OpenedFile", "Description"):
        assert name in varnolt.__all__
        assert getattr(varnolt, name) is getattr(_varnolt, name)
    assert all(hasattr(varnolt, name) for name in varnolt.__all__)
