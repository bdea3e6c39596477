"""`pip install --no-build-isolation ./python`: builds the package with the project's CMake build
(Release, in build/pip at the top of the tree) and installs what `cmake --install --component
python` lays out: the module, the core and the plugins inside the package folder.

No isolation, because every dependency (setuptools, pybind11, numpy, NetworkX) comes from
Debian's packages rather than from an index.
"""

import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(Sorvel VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build = os.path.join(ROOT, "build", "pip")
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
            "-DSVL_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
            f"-DSVL_PYTHON_INSTALL_DIR={os.path.dirname(package)}"])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "3")
        subprocess.check_call(["cmake", "--build", build, "--target", "sorvel_python", "-j", jobs])
        subprocess.check_call(["cmake", "--install", build, "--component", "python"])


setup(
    name="sorvel",
    version=project_version(),
    description="Planar straight-line drawings on an integer grid for NetworkX graphs",
    packages=["sorvel"],
    package_data={"sorvel": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("sorvel._sorvel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy", "networkx"],
    zip_safe=False,
)
