"""The installed module: `cmake --install` of the python component into a temporary prefix, then a fresh
Python that sees only that prefix finds the backend through its entry point and opens the sample."""
import os
import subprocess
import sys

from conftest import SAMPLE

CHECK = """
import sys, xarray as xr, varnolt
assert varnolt.__file__.startswith(sys.argv[1]), varnolt.__file__
assert "tomsgrid" in xr.backends.list_engines(), list(xr.backends.list_engines())
with xr.open_dataset(sys.argv[2], engine="tomsgrid") as ds:
    print(ds)
print(len(varnolt.read_table(sys.argv[2])))
"""


def test_the_installed_entry_point_is_found_by_xarray(tmp_path):
    prefix = str(tmp_path / "prefix")
    subprocess.run([os.environ["VARNOLT_CMAKE"], "--install", os.environ["VARNOLT_BUILD_DIR"], "--prefix", prefix,
                    "--component", "python"], check=True, capture_output=True)
    site = os.path.join(prefix, "lib", "python3", "dist-packages")
    installed = sorted(os.path.relpath(os.path.join(d, f), site) for d, _, files in os.walk(site) for f in files)
    assert [p for p in installed if not p.startswith("varnolt/_varnolt.")] == [
        "varnolt-" + subprocess.run([sys.executable, "-c", "import varnolt; print(varnolt.__version__)"],
                                    check=True, capture_output=True, text=True).stdout.strip() + ".dist-info/" + f
        for f in ("METADATA", "entry_points.txt", "top_level.txt")] + ["varnolt/__init__.py", "varnolt/xarray_backend.py"]

    environment = dict(os.environ, PYTHONPATH=site)
    result = subprocess.run([sys.executable, "-c", CHECK, site, SAMPLE], env=environment, capture_output=True,
                            text=True, cwd=str(tmp_path))
    assert result.returncode == 0, result.stderr
    assert "reflectivity" in result.stdout and "(time, lat, lon)" in result.stdout
    assert result.stdout.splitlines()[-1] == str(288 * 180)
