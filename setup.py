"""The build of `pip install .`, after pybind11's cmake_example: the extension varnolt._varnolt is the
target varnolt_python of the project's CMake, configured with the interpreter that runs pip and nothing
else of the project; the pure Python parts come from python/varnolt. Everything about the package (name,
version from the file VERSION, dependencies, the backend's entry point) is in pyproject.toml; CMake only
builds the extension.

The build uses every core of the machine unless CMAKE_BUILD_PARALLEL_LEVEL (or `build_ext -j N`) says how
many; CMake's other environment variables reach it too (CMAKE_CXX_COMPILER_LAUNCHER, CMAKE_GENERATOR).
"""
import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


class CMakeExtension(Extension):
    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


def build_jobs(parallel):
    """How many compilers run at once: `build_ext -j`, else CMAKE_BUILD_PARALLEL_LEVEL, else the cores
    this process may use."""
    if parallel:
        return int(parallel)
    if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
        return int(os.environ["CMAKE_BUILD_PARALLEL_LEVEL"])
    cores = os.sched_getaffinity(0) if hasattr(os, "sched_getaffinity") else None
    return len(cores) if cores else (os.cpu_count() or 1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DVARNOLT_BUILD_PYTHON=ON",
                        "-DVARNOLT_BUILD_GUI=OFF", "-DVARNOLT_BUILD_TESTS=OFF", "-DVARNOLT_BUILD_BENCH=OFF",
                        "-DVARNOLT_BUILD_GDAL=OFF", "-DVARNOLT_BUILD_NETCDF=OFF"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", ext.target, "--parallel",
                        str(build_jobs(self.parallel))], check=True)
        built = glob.glob(os.path.join(build, "python", "varnolt", "_varnolt*.so"))
        if len(built) != 1:
            raise RuntimeError(f"the build made {len(built)} extensions: {built}")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    packages=["varnolt"],
    package_dir={"varnolt": "python/varnolt"},
    # The stub of the extension and the mark that the package is typed.
    package_data={"varnolt": ["_varnolt.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("varnolt._varnolt", "varnolt_python")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    # Apart from a CMake build folder "build" of the source tree.
    options={"build": {"build_base": "build-pip"}},
)
