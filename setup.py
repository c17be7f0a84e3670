"""The build of `pip install .`: the extension varnolt._varnolt is the target varnolt_python of the
project's CMake, configured with the interpreter that runs pip and nothing else of the project; the pure
Python parts come from python/varnolt. The version is the project's one (the file VERSION), as
varnolt-convert --version says it. The metadata is in pyproject.toml.

CMake's own environment variables reach the build (CMAKE_BUILD_PARALLEL_LEVEL, CMAKE_CXX_COMPILER_LAUNCHER,
CMAKE_GENERATOR).
"""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(SOURCE, "VERSION"), encoding="utf-8") as file:
        version = file.readline().strip()
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        raise RuntimeError(f"VERSION holds '{version}', not a version major.minor.patch")
    return version


class CMakeExtension(Extension):
    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DVARNOLT_BUILD_PYTHON=ON",
                        "-DVARNOLT_BUILD_GUI=OFF", "-DVARNOLT_BUILD_TESTS=OFF", "-DVARNOLT_BUILD_BENCH=OFF",
                        "-DVARNOLT_BUILD_GDAL=OFF", "-DVARNOLT_BUILD_NETCDF=OFF"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", ext.target], check=True)
        built = glob.glob(os.path.join(build, "python", "varnolt", "_varnolt*.so"))
        if len(built) != 1:
            raise RuntimeError(f"the build made {len(built)} extensions: {built}")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    packages=["varnolt"],
    package_dir={"varnolt": "python/varnolt"},
    ext_modules=[CMakeExtension("varnolt._varnolt", "varnolt_python")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    # Apart from a CMake build folder "build" of the source tree.
    options={"build": {"build_base": "build-pip"}},
)
