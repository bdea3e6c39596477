#!/usr/bin/python3
"""sorvel.planar_layout beside networkx.planar_layout, and sorvel.layout_edges beside the C++
layout alone, on the same graphs. Prints a Markdown report (bench/RESULTS.md, "Python").

Run from a release build, against Debian's interpreter:

    cmake --preset release && cmake --build --preset release -j3 --target sorvel_python sorvel-layout
    bench/python/compare.py --output /tmp/python-bench.md

Graphs: the Delaunay triangulation of uniform random points ("triangulation"), the same with
half its edges removed ("sparse"), a square grid of tuple nodes and a random recursive tree;
integer node labels are shuffled so that the conversion maps them. Each timing is wall time in
this process, the median of several runs (NetworkX's once at 10^5). The C++ side of the array
comparison is `sorvel-layout --stats` of the same release build on the same edges in the same
order, which reports its build, check and layout stages apart.
"""

import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

import networkx as nx  # noqa: E402
import numpy as np  # noqa: E402
from scipy.spatial import Delaunay  # noqa: E402


def simple_edges(pairs):
    """Each pair once, smaller id first, sorted: the order the module hands the framework."""
    e = np.sort(np.asarray(pairs, dtype=np.int64), axis=1)
    e = np.unique(e[e[:, 0] != e[:, 1]], axis=0)
    return e


def triangulation(n, rng):
    points = rng.random((n, 2))
    t = Delaunay(points).simplices
    return n, simple_edges(np.vstack([t[:, [0, 1]], t[:, [1, 2]], t[:, [2, 0]]]))


def sparse(n, rng):
    n, e = triangulation(n, rng)
    return n, e[rng.random(len(e)) < 0.5]


def grid(n, rng):
    side = int(round(n ** 0.5))
    ids = np.arange(side * side).reshape(side, side)
    e = np.vstack([np.column_stack((ids[:, :-1].ravel(), ids[:, 1:].ravel())),
                   np.column_stack((ids[:-1, :].ravel(), ids[1:, :].ravel()))])
    return side * side, simple_edges(e)


def tree(n, rng):
    v = np.arange(1, n)
    parent = (rng.random(n - 1) * v).astype(np.int64)
    return n, simple_edges(np.column_stack((parent, v)))


FAMILIES = {"triangulation": triangulation, "sparse": sparse, "grid": grid, "tree": tree}


def networkx_graph(family, n, e, rng):
    """The NetworkX graph a user would hold: tuple nodes for the grid, shuffled integers else."""
    g = nx.Graph()
    if family == "grid":
        side = int(round(n ** 0.5))
        label = [(i // side, i % side) for i in range(n)]
    else:
        label = rng.permutation(n).tolist()
    g.add_nodes_from(label)
    g.add_edges_from((label[u], label[v]) for u, v in e.tolist())
    return g


def median_time(f, reps):
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def fmt(seconds):
    if seconds >= 1:
        return f"{seconds:.2f} s"
    return f"{seconds * 1e3:.1f} ms"


def networkx_rows(args, sorvel):
    rows = []
    for exponent in args.sizes:
        n0 = 10 ** exponent
        for family, make in FAMILIES.items():
            rng = np.random.default_rng(args.seed)
            n, e = make(n0, rng)
            g = networkx_graph(family, n, e, rng)
            reps = args.reps if n0 < 10 ** 5 else max(1, args.reps // 2 + 1)
            ours = median_time(lambda: sorvel.planar_layout(g), reps)
            nodes, a, count = sorvel._from_networkx(g)
            convert = median_time(lambda: sorvel._from_networkx(g), reps)
            compiled = median_time(lambda: sorvel._sorvel.layout(a, count, "Kessan"), reps)
            theirs_reps = 1 if n0 >= 10 ** 5 else args.reps
            if n0 > 10 ** args.networkx_max:
                theirs = None
            else:
                theirs = median_time(lambda: nx.planar_layout(g), theirs_reps)
            rows.append((family, n, g.number_of_edges(), theirs, ours, convert, compiled))
            ratio = f"{theirs / ours:.0f}×" if theirs else "—"
            print(f"  {family} {n}: networkx {fmt(theirs) if theirs else '—'}, sorvel "
                  f"{fmt(ours)} ({ratio}), conversion {fmt(convert)}", file=sys.stderr)
    return rows


def tool_stages(tool, n, e, folder):
    """sorvel-layout's own build, check and layout times for the same edges in the same order."""
    path = os.path.join(folder, "g.edges")
    with open(path, "w") as f:
        # Lone names first, so that the reader numbers the nodes as the module does.
        f.write("\n".join(map(str, range(n))))
        f.write("\n")
        np.savetxt(f, e, fmt="%d")
    out = subprocess.run([tool, "--quiet", "--stats", path, "-o", path + ".csv"],
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"{tool} failed: {out.stderr.strip()}")
    stages = {}
    for line in out.stderr.splitlines():
        key, _, value = line.partition(": ")
        if value.endswith(" s"):
            stages[key] = float(value[:-2])
    return stages


def array_rows(args, sorvel, tool):
    rows = []
    n0 = 10 ** args.array_size
    with tempfile.TemporaryDirectory() as folder:
        for family, make in FAMILIES.items():
            rng = np.random.default_rng(args.seed)
            n, e = make(n0, rng)
            ours = median_time(lambda: sorvel.layout_edges(e, n), args.array_reps)
            runs = [tool_stages(tool, n, e, folder) for _ in range(args.array_reps)]
            build = statistics.median(r["build"] for r in runs)
            layout = statistics.median(r["check"] + r["layout"] for r in runs)
            rows.append((family, n, len(e), ours, build, layout))
            print(f"  {family} {n}: layout_edges {fmt(ours)}, C++ build {fmt(build)} + "
                  f"layout {fmt(layout)}", file=sys.stderr)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[3, 4, 5],
                        help="powers of ten for the NetworkX comparison")
    parser.add_argument("--networkx-max", type=int, default=5,
                        help="largest power of ten NetworkX's own layout is run at")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--array-size", type=int, default=6)
    parser.add_argument("--array-reps", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--output")
    args = parser.parse_args()

    sys.path.insert(0, os.path.join(args.build, "python"))
    import sorvel
    tool = os.path.join(args.build, "bin", "sorvel-layout")

    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    load = os.getloadavg()[0]
    print("NetworkX graphs:", file=sys.stderr)
    nx_rows = networkx_rows(args, sorvel)
    print("Edge arrays:", file=sys.stderr)
    a_rows = array_rows(args, sorvel, tool) if args.array_size else []
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()

    out = []
    out.append(f"Run: `bench/python/compare.py {' '.join(sys.argv[1:])}` at {commit}, "
               f"{started}, Python {platform.python_version()}, NetworkX {nx.__version__}, "
               f"numpy {np.__version__}, nproc {os.cpu_count()}, load average {load:.1f} at "
               f"the start and {os.getloadavg()[0]:.1f} at the end.")
    out.append("")
    out.append("End to end from a NetworkX graph: `sorvel.planar_layout(G)` against "
               "`networkx.planar_layout(G)`, both returning the rescaled dict. Conversion: "
               "reading G into an edge array (part of sorvel's time); compiled: the module's "
               "call into the framework alone (graph build, check and layout), on the "
               "converted array.")
    out.append("")
    out.append("| family | n | m | networkx | sorvel | networkx / sorvel | conversion | compiled "
               "| rest (result dict) |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for family, n, m, theirs, ours, convert, compiled in nx_rows:
        ratio = f"{theirs / ours:.0f}×" if theirs else "—"
        rest = max(0.0, ours - convert - compiled)
        out.append(f"| {family} | {n} | {m} | {fmt(theirs) if theirs else '—'} | {fmt(ours)} | "
                   f"{ratio} | {fmt(convert)} | {fmt(compiled)} | {fmt(rest)} |")
    if a_rows:
        out.append("")
        out.append("The array interface: `sorvel.layout_edges(edges, n)` from an (m, 2) int64 "
                   "array to the (n, 2) int64 grid, against the C++ release build's layout "
                   "alone (check + run, as `sorvel-layout --stats` reports them) and its build "
                   "of the graph, on the same edges in the same order.")
        out.append("")
        out.append("| family | n | m | layout_edges | C++ layout | C++ build | "
                   "layout_edges / C++ layout | layout_edges / (build + layout) |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|")
        for family, n, m, ours, build, layout in a_rows:
            out.append(f"| {family} | {n} | {m} | {fmt(ours)} | {fmt(layout)} | {fmt(build)} | "
                       f"{ours / layout:.2f}× | {ours / (build + layout):.2f}× |")
    text = "\n".join(out) + "\n"
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
    print(text)


if __name__ == "__main__":
    main()
