"""Writes the dist-info of the package varnolt as pip would install it, from pyproject.toml by setuptools'
own hook (PEP 517), into a folder of the build (the source tree is not written to):
    python3 write_dist_info.py SOURCE TARGET
"""
import contextlib
import io
import os
import shutil
import sys
import tempfile

source, target = sys.argv[1:]
os.chdir(source)
sys.path.insert(0, source)
import setuptools.build_meta as hook  # noqa: E402 (setuptools reads setup.py of the working folder)

with tempfile.TemporaryDirectory() as work:
    # setuptools' report only when it fails.
    said = io.StringIO()
    try:
        with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
            name = hook.prepare_metadata_for_build_wheel(work)
    except BaseException:
        sys.stderr.write(said.getvalue())
        raise
    shutil.rmtree(os.path.join(target, name), ignore_errors=True)
    shutil.copytree(os.path.join(work, name), os.path.join(target, name))
