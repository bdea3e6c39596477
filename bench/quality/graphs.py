#!/usr/bin/python3
"""The quality benchmark's planar graphs, generated from fixed seeds into a folder.

    bench/quality/graphs.py OUT_DIR [--set quality|speed|quick|hubs|all]

Writes OUT_DIR/NAME.edges (`u v` per line, a `#` header naming family, size and seed) for
every graph of the set and prints the names. The same command gives the same files: every
random choice comes from random.Random or numpy's default_rng seeded per graph. Iterative
throughout, so the 10^5-node speed graphs take a few seconds.
"""
import argparse
import os
import random
import shutil
import sys

import networkx as nx
import numpy as np
from scipy.spatial import Delaunay

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def random_triangulation(n, seed):
    """Maximal planar: points inserted into uniformly chosen faces (a stacked triangulation,
    with hubs and deep nesting), then n attempted random flips that keep the graph simple."""
    rng = random.Random(seed)
    faces = [(0, 1, 2), (0, 2, 1)]
    for x in range(3, n):
        i = rng.randrange(len(faces))
        a, b, c = faces[i]
        faces[i] = (a, b, x)
        faces += [(b, c, x), (c, a, x)]
    third = {}
    for a, b, c in faces:
        third[(a, b)], third[(b, c)], third[(c, a)] = c, a, b
    adj = [set() for _ in range(n)]
    edges = []
    for (a, b) in third:
        if a < b:
            edges.append((a, b))
            adj[a].add(b)
            adj[b].add(a)
    for _ in range(n):
        k = rng.randrange(len(edges))
        u, v = edges[k]
        a, b = third[(u, v)], third[(v, u)]
        if a == b or b in adj[a]:
            continue
        # Faces (u, v, a) and (v, u, b) become (a, u, b) and (b, v, a).
        for e in ((u, v), (v, a), (a, u), (v, u), (u, b), (b, v)):
            del third[e]
        third[(a, u)], third[(u, b)], third[(b, a)] = b, a, u
        third[(b, v)], third[(v, a)], third[(a, b)] = a, b, v
        adj[u].discard(v)
        adj[v].discard(u)
        adj[a].add(b)
        adj[b].add(a)
        edges[k] = (min(a, b), max(a, b))
    return n, edges


def delaunay_edges(n, seed):
    pts = np.random.default_rng(seed).random((n, 2))
    edges = set()
    for s in Delaunay(pts).simplices:
        a, b, c = (int(v) for v in s)
        for u, v in ((a, b), (b, c), (c, a)):
            edges.add((min(u, v), max(u, v)))
    return sorted(edges)


def delaunay(n, seed):
    return n, delaunay_edges(n, seed)


def spanning_and_more(n, edges, is_kept):
    """The edges, in order, that join two components of what is kept so far (a spanning forest
    of nodes 0 .. n-1), and those of the others for which is_kept(u, v) says so; is_kept is
    asked only of those others, in order."""
    parent = list(range(n))

    def find(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    kept = []
    for u, v in edges:
        ru, rv = find(u), find(v)
        if ru != rv:
            parent[ru] = rv
            kept.append((u, v))
        elif is_kept(u, v):
            kept.append((u, v))
    return kept


def sparse_planar(n, seed, keep=0.25):
    """A random spanning tree of a Delaunay triangulation plus a quarter of its other edges."""
    rng = random.Random(seed)
    edges = delaunay_edges(n, seed)
    rng.shuffle(edges)
    return n, spanning_and_more(n, edges, lambda u, v: rng.random() < keep)


def polygon_chords(n, rng, keep):
    """Chords of a random triangulation of the convex polygon 0 .. n-1, each kept with
    probability `keep`: non-crossing, so the cycle plus them is outerplanar."""
    chords, stack = [], [(0, n - 1)]
    while stack:
        i, j = stack.pop()
        if j - i < 2:
            continue
        k = rng.randrange(i + 1, j)
        for a, b in ((i, k), (k, j)):
            if b - a > 1 and not (a == 0 and b == n - 1) and rng.random() < keep:
                chords.append((a, b))
        stack += [(i, k), (k, j)]
    return chords


def cycle(n):
    return [(i, i + 1) for i in range(n - 1)] + [(0, n - 1)]


def outerplanar(n, seed):
    return n, cycle(n) + polygon_chords(n, random.Random(seed), 0.5)


def cycle_with_chords(n, seed):
    """A cycle with sparse non-crossing chords inside and, independently, outside: planar, not
    outerplanar."""
    rng = random.Random(seed)
    chords = set(polygon_chords(n, rng, 0.15)) | set(polygon_chords(n, rng, 0.15))
    return n, cycle(n) + sorted(chords - set(cycle(n)))


def nested_triangles(levels):
    edges = []
    for i in range(levels):
        a = 3 * i
        edges += [(a, a + 1), (a + 1, a + 2), (a, a + 2)]
        if i + 1 < levels:
            edges += [(a + j, a + 3 + j) for j in range(3)]
    return 3 * levels, edges


def from_networkx(g):
    index = {v: i for i, v in enumerate(g.nodes())}
    return g.number_of_nodes(), [(index[u], index[v]) for u, v in g.edges()]


def grid(w, h):
    return from_networkx(nx.grid_2d_graph(w, h))


def recursive_tree(n, seed):
    rng = random.Random(seed)
    return n, [(rng.randrange(i), i) for i in range(1, n)]


def preferential_tree(n, seed):
    """Each new node joins an end of a uniformly chosen earlier edge: parents by degree."""
    rng = random.Random(seed)
    edges, ends = [(0, 1)], [0, 1]
    for i in range(2, n):
        p = ends[rng.randrange(len(ends))]
        edges.append((p, i))
        ends += [p, i]
    return n, edges


def shuffled(graph, seed):
    """The same graph under a random node numbering, so no start can read the shape off it."""
    n, edges = graph
    order = list(range(n))
    random.Random(seed).shuffle(order)
    return n, [(order[u], order[v]) for u, v in edges]


def wheel(n):
    """Hub 0 joined to every node of the rim 1 .. n-1."""
    return n, [(0, i) for i in range(1, n)] + [(i, i % (n - 1) + 1) for i in range(1, n)]


def bipyramid(n):
    """Apexes 0 and 1 each joined to every node of the cycle 2 .. n-1."""
    rim = cycle(n - 2)
    return n, [(a, 2 + i) for a in (0, 1) for i in range(n - 2)] + [(2 + u, 2 + v) for u, v in rim]


def star(n):
    return n, [(0, i) for i in range(1, n)]


def fan(n):
    """A path 1 .. n-1 and apex 0 joined to all of it."""
    return n, [(0, i) for i in range(1, n)] + [(i, i + 1) for i in range(1, n - 1)]


def two_rims(n):
    """Hub 0 inside a rim, a band of triangles to a second rim, hub 1 outside that one."""
    k = (n - 2) // 2
    inner, outer = 2, 2 + k
    edges = [(0, inner + i) for i in range(k)] + [(1, outer + i) for i in range(k)]
    for i in range(k):
        j = (i + 1) % k
        edges += [(inner + i, inner + j), (outer + i, outer + j), (inner + i, outer + i),
                  (inner + j, outer + i)]
    return 2 * k + 2, edges


def fanned_outerplanar(n, seed, keep=0.6, cut=0.4):
    """A polygon 0 .. n-1 whose ears are cut off a stack as it is walked (each cut a chord,
    kept with probability `keep`), what is left of the stack then fanned from node n-1: an
    outerplanar graph with one hub."""
    rng = random.Random(seed)
    edges = [(i, (i + 1) % n) for i in range(n)]
    stack = []

    def cut_ear(v):
        a = stack[-2]
        stack.pop()
        if not (a == 0 and v == n - 1) and rng.random() < keep:
            edges.append((a, v))

    for v in range(n):
        while len(stack) >= 2 and rng.random() < cut:
            cut_ear(v)
        stack.append(v)
    stack.pop()
    while len(stack) >= 2:
        cut_ear(n - 1)
    return n, edges


def apex_over_planar(n, seed, keep):
    """A random planar graph on n - 1 points, a fifth of them on a circle, the rest inside, its
    outer cycle kept whole and each other Delaunay edge kept with probability `keep` (a random
    spanning tree of them always), plus an apex joined to every node of the outer cycle."""
    rng = np.random.default_rng(seed)
    rim = (n - 1) // 5
    inner = n - 1 - rim
    turn = np.sort(rng.random(rim)) * 2 * np.pi
    radius = np.sqrt(rng.random(inner)) * 0.97
    angle = rng.random(inner) * 2 * np.pi
    pts = np.vstack([np.c_[np.cos(turn), np.sin(turn)],
                     np.c_[radius * np.cos(angle), radius * np.sin(angle)]])
    edges = set()
    for s in Delaunay(pts).simplices:
        a, b, c = (int(v) for v in s)
        for u, v in ((a, b), (b, c), (c, a)):
            edges.add((min(u, v), max(u, v)))
    hull = {(min(i, (i + 1) % rim), max(i, (i + 1) % rim)) for i in range(rim)}
    others = sorted(edges - hull)
    pick = random.Random(seed)
    pick.shuffle(others)
    kept = spanning_and_more(n - 1, sorted(hull) + others,
                             lambda u, v: (u, v) in hull or pick.random() < keep)
    return n, kept + [(n - 1, i) for i in range(rim)]


def example():
    names, edges, seen = {}, [], set()
    with open(os.path.join(ROOT, "examples", "example.edges")) as f:
        for line in f:
            p = line.split()
            if not p or p[0][0] in "#%":
                continue
            for s in p[:2]:
                names.setdefault(s, len(names))
            if len(p) >= 2:
                edges.append((names[p[0]], names[p[1]]))
    return len(names), edges


# name: (family, maker)
QUALITY = {
    "example": ("the bundled tram network", example),
    "tri-100": ("random triangulation", lambda: random_triangulation(100, 11)),
    "tri-1000": ("random triangulation", lambda: random_triangulation(1000, 12)),
    "tri-5000": ("random triangulation", lambda: random_triangulation(5000, 13)),
    "delaunay-500": ("Delaunay triangulation", lambda: delaunay(500, 21)),
    "delaunay-3000": ("Delaunay triangulation", lambda: delaunay(3000, 22)),
    "grid-20x20": ("grid", lambda: grid(20, 20)),
    "grid-70x70": ("grid", lambda: grid(70, 70)),
    "bintree-1023": ("complete binary tree", lambda: from_networkx(nx.balanced_tree(2, 9))),
    "tree-2000": ("random recursive tree", lambda: recursive_tree(2000, 31)),
    "tree-5000": ("preferential-attachment tree", lambda: preferential_tree(5000, 32)),
    "outerplanar-500": ("outerplanar", lambda: outerplanar(500, 41)),
    "outerplanar-2000": ("outerplanar", lambda: outerplanar(2000, 42)),
    "chords-1000": ("cycle with chords inside and out", lambda: cycle_with_chords(1000, 51)),
    "nested-300": ("nested triangles", lambda: nested_triangles(100)),
    "sparse-2000": ("sparse random planar (Delaunay, m ~ 1.3 n)", lambda: sparse_planar(2000, 61)),
    "hexmesh-880": ("hexagonal mesh", lambda: from_networkx(nx.hexagonal_lattice_graph(20, 20))),
}
QUICK = ["example", "tri-100", "delaunay-500", "grid-20x20", "bintree-1023", "outerplanar-500",
         "nested-300", "hexmesh-880"]
SPEED = {
    "speed-tri-5000": ("random triangulation", lambda: random_triangulation(5000, 71)),
    "speed-grid-71x71": ("grid", lambda: grid(71, 71)),
    "speed-tree-5000": ("random recursive tree", lambda: recursive_tree(5000, 72)),
    "speed-tri-100000": ("random triangulation", lambda: random_triangulation(100000, 73)),
    "speed-grid-316x316": ("grid", lambda: grid(316, 316)),
    "speed-tree-100000": ("random recursive tree", lambda: recursive_tree(100000, 74)),
}

# Graphs around a few nodes of huge degree, each numbered at random.
HUBS = {}
for _n in (1000, 20000, 100000):
    HUBS.update({
        f"wheel-{_n}": ("wheel", lambda n=_n: shuffled(wheel(n), n + 1)),
        f"bipyramid-{_n}": ("bipyramid", lambda n=_n: shuffled(bipyramid(n), n + 2)),
        f"star-{_n}": ("star", lambda n=_n: shuffled(star(n), n + 3)),
        f"fan-{_n}": ("fan (a path and an apex)", lambda n=_n: shuffled(fan(n), n + 4)),
        f"two-rims-{_n}": ("two rims between two hubs", lambda n=_n: shuffled(two_rims(n), n + 5)),
        f"apex-sparse-{_n}": ("sparse random planar under an apex on its outer cycle",
                              lambda n=_n: shuffled(apex_over_planar(n, n + 6, 0.25), n + 6)),
        f"apex-delaunay-{_n}": ("Delaunay triangulation under an apex on its outer cycle",
                                lambda n=_n: shuffled(apex_over_planar(n, n + 7, 1.0), n + 7)),
        f"fanned-outerplanar-{_n}": ("outerplanar, the rest of its polygon fanned from one node",
                                     lambda n=_n: shuffled(fanned_outerplanar(n, n + 8), n + 8)),
    })


def write(out_dir, name, family, graph):
    n, edges = graph
    path = os.path.join(out_dir, name + ".edges")
    with open(path + ".tmp", "w") as f:
        f.write(f"# {name}: {family}, n={n} m={len(edges)}; bench/quality/graphs.py\n")
        f.writelines(f"{u} {v}\n" for u, v in edges)
    os.replace(path + ".tmp", path)
    return path


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out_dir")
    ap.add_argument("--set", choices=["quality", "speed", "quick", "hubs", "all"], default="all")
    args = ap.parse_args(argv)
    os.makedirs(args.out_dir, exist_ok=True)
    chosen = {}
    if args.set in ("quality", "all"):
        chosen.update(QUALITY)
    if args.set == "quick":
        chosen.update({k: QUALITY[k] for k in QUICK})
    if args.set in ("speed", "all"):
        chosen.update(SPEED)
    if args.set == "hubs":
        chosen.update(HUBS)
    for name, (family, make) in chosen.items():
        write(args.out_dir, name, family, make())
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
