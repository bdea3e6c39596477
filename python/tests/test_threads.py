"""Several graphs laid out at once from Python threads give what one thread gives."""

import random
from concurrent.futures import ThreadPoolExecutor

import networkx as nx
import numpy as np

import sorvel
from conftest import apollonian, delaunay, random_tree


def test_concurrent_layouts_equal_serial_ones():
    rng = random.Random(9)
    graphs = [apollonian(3000, rng), delaunay(2000, rng), random_tree(4000, rng),
              nx.grid_2d_graph(50, 60), nx.complete_graph(5), nx.petersen_graph()] * 2

    def run(g):
        try:
            return sorvel.planar_layout(g, grid=True)
        except sorvel.NotPlanarError as e:
            return sorted(map(sorted, e.witness.edges()))

    def run_edges(g):
        e = np.array(list(nx.convert_node_labels_to_integers(g).edges()))
        return sorvel.is_planar_edges(e, len(g)), sorvel.check_planarity(g)[0]

    serial = [run(g) for g in graphs]
    serial_edges = [run_edges(g) for g in graphs]
    with ThreadPoolExecutor(max_workers=6) as pool:
        parallel = list(pool.map(run, graphs))
        parallel_edges = list(pool.map(run_edges, graphs))
    assert parallel_edges == serial_edges
    for s, p in zip(serial, parallel):
        if isinstance(s, dict):
            assert s.keys() == p.keys()
            assert all(np.array_equal(s[v], p[v]) for v in s)
        else:
            assert s == p
