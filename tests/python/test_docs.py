"""The examples of docs/python.md run as written: each ```python block as a script of its own in a new
Python, in a folder that holds the files the page names (generated: ga930815.ept, and days of 2005 in
data/)."""
import os
import re
import subprocess
import sys

import pytest

from conftest import FAMILY, MAKE_DAILY_GRIDS, make_grid

PAGE = os.path.join(os.environ["VARNOLT_SOURCE_DIR"], "docs", "python.md")
EXAMPLES = re.findall(r"^```python\n(.*?)^```$", open(PAGE, encoding="utf-8").read(), re.M | re.S)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("docs")
    make_grid(str(folder), "ga930815.ept", **{k: v for k, v in FAMILY["toms_288x180"].items() if k != "name"})
    (folder / "data").mkdir()
    subprocess.run([MAKE_DAILY_GRIDS, str(folder / "data"), "2005", "10"], check=True)
    return folder


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda code: code.splitlines()[-1].strip()[:40])
def test_an_example_of_the_page_runs_as_written(folder, tmp_path, example):
    script = tmp_path / "example.py"
    script.write_text(example, encoding="utf-8")
    ran = subprocess.run([sys.executable, str(script)], cwd=folder, capture_output=True, text=True, timeout=240)
    assert ran.returncode == 0, example + ran.stdout[-2000:] + ran.stderr[-4000:]


def test_the_page_leads_with_the_fast_path():
    # The page's first example opens a series with open_series, and the script found every example.
    assert EXAMPLES and "varnolt.open_series(" in EXAMPLES[0] and "open_mfdataset" not in EXAMPLES[0]
    assert len(EXAMPLES) == open(PAGE, encoding="utf-8").read().count("```python")
