#!/usr/bin/python3
"""Writes the engine's development graph set (seeded) as edge lists into the folder given.

make_graph_set.py FOLDER [DRIVER]: with the path of readable_engine_driver, also the random
triangulations and outerplanar graphs of tests/support (insertion and flips), which the
driver writes."""
import os
import subprocess
import random
import sys

import networkx as nx
import numpy as np
from scipy.spatial import Delaunay


def delaunay(n, seed):
    pts = np.random.default_rng(seed).random((n, 2))
    g = nx.Graph()
    for a, b, c in Delaunay(pts).simplices:
        g.add_edges_from([(a, b), (b, c), (c, a)])
    return g


def random_triangulation(n, seed):
    rng = random.Random(seed)
    g = nx.Graph([(0, 1), (1, 2), (2, 0)])
    faces = [(0, 1, 2), (0, 2, 1)]
    for v in range(3, n):
        i = rng.randrange(len(faces))
        a, b, c = faces[i]
        faces[i] = (a, b, v)
        faces += [(b, c, v), (c, a, v)]
        g.add_edges_from([(a, v), (b, v), (c, v)])
    # Flips through the embedding would need the faces kept; the stacked shape is the hard case.
    return g


def nested_triangles(levels):
    g = nx.Graph()
    for i in range(levels):
        t = [3 * i, 3 * i + 1, 3 * i + 2]
        g.add_edges_from([(t[0], t[1]), (t[1], t[2]), (t[2], t[0])])
        if i:
            for k in range(3):
                g.add_edge(3 * (i - 1) + k, t[k])
                g.add_edge(3 * (i - 1) + k, t[(k + 1) % 3])
    return g


def outerplanar(n, seed, keep):
    rng = random.Random(seed)
    g = nx.cycle_graph(n)
    stack = [(0, n - 1)]
    while stack:
        a, b = stack.pop()
        if b - a < 2:
            continue
        c = rng.randrange(a + 1, b)
        for u, v in ((a, c), (c, b)):
            if v - u >= 2 and rng.random() < keep:
                g.add_edge(u, v)
            stack.append((u, v))
    return g


def sparse_planar(n, seed, keep):
    rng = random.Random(seed)
    g = delaunay(n, seed)
    t = nx.minimum_spanning_tree(g)
    h = nx.Graph(t.edges())
    h.add_edges_from(e for e in g.edges() if rng.random() < keep)
    return h


def main(folder, driver):
    os.makedirs(folder, exist_ok=True)
    graphs = {
        "tri50": random_triangulation(50, 1),
        "tri1000": random_triangulation(1000, 2),
        "tri5000": random_triangulation(5000, 3),
        "delaunay2000": delaunay(2000, 4),
        "delaunay5000": delaunay(5000, 5),
        "grid30": nx.grid_2d_graph(30, 30),
        "grid70": nx.grid_2d_graph(70, 70),
        "bintree1023": nx.balanced_tree(2, 9),
        "tree2000": nx.random_labeled_tree(2000, seed=6) if hasattr(nx, "random_labeled_tree")
        else nx.random_tree(2000, seed=6),
        "tree100": nx.random_tree(100, seed=7) if hasattr(nx, "random_tree")
        else nx.random_labeled_tree(100, seed=7),
        "outerplanar500": outerplanar(500, 8, 0.6),
        "cyclechords300": outerplanar(300, 9, 0.05),
        "nested30": nested_triangles(30),
        "nested100": nested_triangles(100),
        "sparse2000": sparse_planar(2000, 10, 0.15),
        "hexmesh": nx.hexagonal_lattice_graph(20, 20),
        "trimesh": nx.triangular_lattice_graph(25, 25),
    }
    for name, g in graphs.items():
        g = nx.convert_node_labels_to_integers(g)
        assert nx.is_connected(g) and nx.check_planarity(g)[0], name
        with open(os.path.join(folder, name + ".edges"), "w") as f:
            for a, b in g.edges():
                f.write(f"{a} {b}\n")
    count = len(graphs)
    if driver:
        for family, n, seed, name in (("Triangulation", 1000, 5, "suptri1000"),
                                      ("Triangulation", 5000, 6, "suptri5000"),
                                      ("Outerplanar", 2000, 7, "supouter2000")):
            subprocess.run([driver, "--generate", family, str(n), str(seed),
                            os.path.join(folder, name + ".edges")], check=True)
            count += 1
    print(count, "graphs in", folder)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
