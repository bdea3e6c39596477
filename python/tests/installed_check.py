"""Run by CTest against a staged `cmake --install --component python`: the installed package
loads the core and the plugins inside itself, not the build tree's."""

import os
import sys

import sorvel

here = os.path.dirname(os.path.realpath(sorvel.__file__))
assert here.startswith(os.path.realpath(sys.argv[1])), here
assert "Kessan" in sorvel.layouts(), sorvel.layouts()
assert sorvel.layout_edges([(0, 1), (1, 2), (2, 0)]).shape == (3, 2)
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "sorvel" in line or "kessan" in line}
outside = [p for p in loaded if p.startswith("/") and not p.startswith(here)]
assert not outside, outside
print("installed package at", here, "loads", sorted(loaded))
