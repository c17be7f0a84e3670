"""The module installed as scientists install it: `cmake --install` into a temporary prefix laid out as
/usr/local puts it where a bare python3 reads modules for that prefix (and the Debian package's prefix
/usr in Debian's folder), the GDAL plugin goes under the prefix, and `pip install .` builds it into a venv
offline with Debian's packages. Each time a fresh Python without PYTHONPATH finds the backend through its
entry point and opens the sample."""
import os
import re
import shutil
import subprocess
import sys
import sysconfig

import pytest

from conftest import SAMPLE

BUILD = os.environ["VARNOLT_BUILD_DIR"]
SOURCE = os.environ["VARNOLT_SOURCE_DIR"]
# The project's one version, which the package's metadata and varnolt.__version__ both give.
with open(os.path.join(SOURCE, "VERSION"), encoding="ascii") as stated:
    VERSION = stated.read().strip()

# The package's files beside the extension: its Python parts, the extension's stub and the mark that the
# package is typed.
PACKAGE_FILES = ("__init__.py", "_typing.py", "_varnolt.pyi", "py.typed", "sources.py", "xarray_backend.py")

CHECK = """
import importlib.metadata, sys, xarray as xr, varnolt
assert varnolt.__file__.startswith(sys.argv[1]), varnolt.__file__
assert "tomsgrid" in xr.backends.list_engines(), list(xr.backends.list_engines())
assert importlib.metadata.version("varnolt") == varnolt.__version__
# The engine's own description and address (xarray lists them), the package's documentation page as its
# project address and its long description.
engine, metadata = xr.backends.list_engines()["tomsgrid"], importlib.metadata.metadata("varnolt")
assert "TOMS" in engine.description and metadata.get_all("Project-URL") == ["Documentation, " + engine.url]
assert metadata["Description-Content-Type"] == "text/markdown" and "varnolt.open_series(" in metadata.get_payload()
with xr.open_dataset(sys.argv[2], engine="tomsgrid") as ds:
    print(ds)
print(len(varnolt.read_table(sys.argv[2])))
print(varnolt.__version__)
"""


def bare_environment(**more):
    """The environment without anything that points Python at modules."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    environment.update(more)
    return environment


def assert_checked(result):
    assert result.returncode == 0, result.stderr
    assert "reflectivity" in result.stdout and "(time, lat, lon)" in result.stdout
    lines = result.stdout.splitlines()
    assert lines[-2] == str(288 * 180)
    # One version: the project's.
    assert lines[-1] == VERSION


def install(component, prefix, destdir=None):
    environment = dict(os.environ, DESTDIR=destdir) if destdir else None
    subprocess.run([os.environ["VARNOLT_CMAKE"], "--install", BUILD, "--prefix", prefix, "--component", component],
                   check=True, capture_output=True, env=environment)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files)


def local_module_folder():
    """The folder a bare interpreter reads modules from under its local prefix (/usr/local for Debian's
    python3), relative to that prefix: from its sys.path, not from the rule the build follows."""
    local = sysconfig.get_path("data")
    reads = subprocess.run([sys.executable, "-c", "import sys; print('\\n'.join(sys.path))"], check=True,
                           capture_output=True, text=True, env=bare_environment()).stdout.split()
    under = [p for p in reads if p.startswith(local.rstrip("/") + "/") and p.endswith("-packages")]
    assert under, f"{sys.executable} reads nothing under {local}: {reads}"
    return local, os.path.relpath(under[0], local)


def test_cmake_install_puts_the_module_where_python_reads_it(tmp_path):
    prefix = str(tmp_path / "local")
    install("python", prefix)
    local, folder = local_module_folder()
    site = os.path.join(prefix, folder)
    installed = files_under(prefix)
    assert [p for p in installed if not re.search(r"/_varnolt\.[^/]*\.so$", p)] == [
        os.path.join(folder, f"varnolt-{VERSION}.dist-info", f)
        for f in ("LICENSE", "METADATA", "entry_points.txt", "top_level.txt")
    ] + [os.path.join(folder, "varnolt", f) for f in PACKAGE_FILES]

    # The prefix standing where the local prefix stands, in a mount namespace of the check's own, for a
    # python3 without PYTHONPATH; without the rights to make one, the folder added as a site folder is.
    bind = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"', prefix, local]
    if shutil.which("unshare") and subprocess.run(bind + ["true"], capture_output=True).returncode == 0:
        command = bind + [sys.executable, "-c", CHECK, os.path.join(local, folder), SAMPLE]
    else:
        command = [sys.executable, "-I", "-c", f"import site; site.addsitedir({site!r})\n" + CHECK, site, SAMPLE]
    assert_checked(subprocess.run(command, env=bare_environment(), capture_output=True, text=True,
                                  cwd=str(tmp_path)))


@pytest.mark.skipif("deb_system" not in sysconfig.get_scheme_names(), reason="not Debian's Python")
def test_the_prefix_usr_gets_debians_folder(tmp_path):
    root = str(tmp_path / "root")
    install("python", "/usr", destdir=root)
    site = os.path.join(root, "usr", "lib", "python3", "dist-packages")
    assert os.path.isfile(os.path.join(site, "varnolt", "xarray_backend.py")), files_under(root)
    assert [p for p in files_under(root) if not p.startswith("usr/lib/python3/dist-packages/")] == []


@pytest.mark.skipif(not os.path.exists(os.path.join(BUILD, "lib", "gdal_TOMSGrid.so")), reason="no GDAL plugin built")
def test_the_gdal_plugin_goes_under_the_prefix_and_gdal_finds_it_there(tmp_path):
    prefix = str(tmp_path / "local")
    install("gdal", prefix)
    plugin = [p for p in files_under(prefix) if p.endswith("gdal_TOMSGrid.so")]
    assert plugin == ["lib/gdalplugins/gdal_TOMSGrid.so"]
    result = subprocess.run(["gdalinfo", SAMPLE], capture_output=True, text=True,
                            env=dict(os.environ, GDAL_DRIVER_PATH=os.path.join(prefix, "lib", "gdalplugins")))
    assert result.returncode == 0, result.stderr
    assert "Driver: TOMSGrid/" in result.stdout

    # For GDAL's own prefix, GDAL's own folder.
    root = str(tmp_path / "root")
    install("gdal", "/usr", destdir=root)
    (plugin,) = [p for p in files_under(root) if p.endswith("gdal_TOMSGrid.so")]
    assert re.fullmatch(r"usr/lib(64)?(/[^/]+)?/gdalplugins/gdal_TOMSGrid\.so", plugin), plugin


def test_pip_install_builds_the_module_into_a_venv_offline(tmp_path):
    # A copy of the source tree, which the build writes into.
    source = str(tmp_path / "source")
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build", "build-*", ".git", "*.egg-info",
                                                                   "__pycache__"))
    venv = str(tmp_path / "venv")
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True,
                   env=bare_environment())
    python = os.path.join(venv, "bin", "python")
    environment = bare_environment(PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                                   CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2"))
    # The build's compiler cache, where the one running the tests keeps one.
    if "CCACHE_DIR" in os.environ and shutil.which("ccache"):
        environment.update(CMAKE_CXX_COMPILER_LAUNCHER="ccache", CCACHE_BASEDIR=str(tmp_path))
    built = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", source],
                           env=environment, capture_output=True, text=True)
    assert built.returncode == 0, built.stdout[-3000:] + built.stderr[-3000:]
    assert_checked(subprocess.run([python, "-c", CHECK, venv, SAMPLE], env=bare_environment(), capture_output=True,
                                  text=True, cwd=str(tmp_path)))
    (package,) = {os.path.dirname(p) for p in files_under(venv) if p.endswith("/varnolt/__init__.py")}
    assert set(PACKAGE_FILES) <= set(os.listdir(os.path.join(venv, package)))
