"""Graph families, an exact drawing check and a Kuratowski-subdivision check for the tests."""

import random

import networkx as nx
import numpy as np
import pytest
from scipy.spatial import Delaunay


def delaunay(n, rng):
    """The Delaunay triangulation of n random points: planar, triangles inside a convex hull."""
    points = np.array([[rng.random(), rng.random()] for _ in range(n)])
    g = nx.Graph()
    g.add_nodes_from(range(n))
    for a, b, c in Delaunay(points).simplices.tolist():
        g.add_edges_from([(a, b), (b, c), (c, a)])
    return g


def apollonian(n, rng):
    """A maximal planar graph: each new node goes into a random triangular face."""
    g = nx.Graph([(0, 1), (1, 2), (2, 0)])
    faces = [(0, 1, 2), (0, 2, 1)]
    for v in range(3, n):
        a, b, c = faces.pop(rng.randrange(len(faces)))
        g.add_edges_from([(v, a), (v, b), (v, c)])
        faces += [(a, b, v), (b, c, v), (c, a, v)]
    return g


def thinned(g, keep, rng):
    """g with each edge kept with probability `keep`; may fall apart."""
    h = nx.Graph()
    h.add_nodes_from(g)
    h.add_edges_from(e for e in g.edges() if rng.random() < keep)
    return h


def random_tree(n, rng):
    g = nx.Graph()
    g.add_node(0)
    g.add_edges_from((v, rng.randrange(v)) for v in range(1, n))
    return g


def outerplanar(n, rng):
    """A polygon with random non-crossing diagonals: split a random polygon piece at a time."""
    g = nx.cycle_graph(n)
    pieces = [list(range(n))]
    while pieces:
        p = pieces.pop()
        if len(p) < 4:
            continue
        i = rng.randrange(len(p))
        j = (i + rng.randrange(2, len(p) - 1)) % len(p)
        i, j = min(i, j), max(i, j)
        if rng.random() < 0.8:
            g.add_edge(p[i], p[j])
        pieces += [p[i:j + 1], p[j:] + p[:i + 1]]
    return g


def nested_triangles(k):
    """k triangles, each inside the last, joined corner to corner: deep canonical orders."""
    g = nx.Graph()
    for t in range(k):
        g.add_edges_from([(3 * t, 3 * t + 1), (3 * t + 1, 3 * t + 2), (3 * t + 2, 3 * t)])
        if t:
            g.add_edges_from((3 * t + i, 3 * t - 3 + i) for i in range(3))
    return g


def disjoint_mix(rng):
    """Several families side by side, with isolated nodes: components and cut vertices."""
    parts = [apollonian(12, rng), random_tree(9, rng), nx.cycle_graph(5), nx.empty_graph(3),
             nx.star_graph(6), nx.path_graph(2)]
    return nx.disjoint_union_all(parts)


def _shapes():
    shapes = {
        "delaunay": lambda rng: delaunay(rng.randrange(4, 70), rng),
        "apollonian": lambda rng: apollonian(rng.randrange(3, 70), rng),
        "delaunay-thinned": lambda rng: thinned(delaunay(rng.randrange(4, 70), rng), 0.5, rng),
        "apollonian-sparse": lambda rng: thinned(apollonian(rng.randrange(4, 70), rng), 0.3,
                                                 rng),
        "tree": lambda rng: random_tree(rng.randrange(1, 70), rng),
        "outerplanar": lambda rng: outerplanar(rng.randrange(3, 60), rng),
        "grid": lambda rng: nx.grid_2d_graph(rng.randrange(1, 9), rng.randrange(1, 9)),
        "nested-triangles": lambda rng: nested_triangles(rng.randrange(1, 15)),
        "mixed": disjoint_mix,
    }
    fixed = {
        "wheel": nx.wheel_graph(9), "star": nx.star_graph(12), "path": nx.path_graph(15),
        "cycle": nx.cycle_graph(11), "K4": nx.complete_graph(4), "K2,20":
        nx.complete_bipartite_graph(2, 20), "dodecahedron": nx.dodecahedral_graph(),
        "icosahedron": nx.icosahedral_graph(), "ladder": nx.ladder_graph(10),
        "one-node": nx.empty_graph(1), "two-nodes": nx.empty_graph(2),
        "one-edge": nx.path_graph(2), "triangle": nx.cycle_graph(3),
        "isolated-only": nx.empty_graph(7),
    }
    return shapes, fixed


SHAPES, FIXED = _shapes()
SEEDS = range(6)


def planar_cases():
    """(name, graph) for every fixed graph and for each random family at each seed."""
    cases = list(FIXED.items())
    for name, make in SHAPES.items():
        for seed in SEEDS:
            cases.append((f"{name}-seed{seed}", make(random.Random(seed))))
    return cases


PLANAR_CASES = planar_cases()


def relabelled(g, rng):
    """g with nodes of mixed hashable types in a shuffled insertion order."""
    kinds = [lambda i: f"n{i}", lambda i: (i, "t"), lambda i: frozenset({i, -1 - i}),
             lambda i: i * 1000 + 7]
    mapping = {v: kinds[i % len(kinds)](i) for i, v in enumerate(g)}
    order = list(g)
    rng.shuffle(order)
    h = nx.Graph()
    h.add_nodes_from(mapping[v] for v in order)
    h.add_edges_from((mapping[u], mapping[v]) for u, v in g.edges())
    return h


def drawing_fault(pos, edges):
    """Why pos (node -> integer point) is not a planar straight-line drawing of edges, or None.

    Exact: integer orientation tests on int64 coordinates bounded well below overflow.
    """
    nodes = list(pos)
    if not nodes:
        return None
    p = np.array([pos[v] for v in nodes], dtype=np.int64)
    if p.dtype.kind != "i" or np.abs(p).max() >= 1 << 20:
        return "coordinates are not small integers"
    if len({tuple(q) for q in p.tolist()}) != len(p):
        return "two nodes share a grid point"
    index = {v: i for i, v in enumerate(nodes)}
    e = np.array([(index[u], index[v]) for u, v in edges if u != v], dtype=np.int64)
    if len(e) == 0:
        return None
    a, b = p[e[:, 0]], p[e[:, 1]]

    def orient(o, s, t):
        return np.sign((s[..., 0] - o[..., 0]) * (t[..., 1] - o[..., 1]) -
                       (s[..., 1] - o[..., 1]) * (t[..., 0] - o[..., 0]))

    # A node inside an edge: on its line, strictly between its ends.
    A, B, P = a[:, None, :], b[:, None, :], p[None, :, :]
    on_line = orient(A, B, P) == 0
    inside = (np.sum((P - A) * (B - A), axis=2) > 0) & (np.sum((P - B) * (A - B), axis=2) > 0)
    hit = np.argwhere(on_line & inside)
    if len(hit):
        k, v = hit[0]
        return f"edge {edges[k]} passes through node {nodes[v]}"
    # Edges with four distinct ends crossing properly; touching is covered above.
    A, B, C, D = a[:, None, :], b[:, None, :], a[None, :, :], b[None, :, :]
    crossing = ((orient(A, B, C) * orient(A, B, D) < 0) &
                (orient(C, D, A) * orient(C, D, B) < 0))
    hit = np.argwhere(crossing)
    if len(hit):
        i, j = hit[0]
        return f"edges {nodes[e[i][0]], nodes[e[i][1]]} and {nodes[e[j][0]], nodes[e[j][1]]} cross"
    return None


def subdivision_fault(w, g):
    """Why w is not a subdivision of K5 or K3,3 contained in g, or None."""
    if not all(g.has_edge(u, v) or g.has_edge(v, u) for u, v in w.edges()):
        return "an edge of the witness is not in the graph"
    if w.number_of_nodes() == 0 or not nx.is_connected(w):
        return "the witness is empty or not connected"
    if any(d < 2 or d > 4 for _, d in w.degree()):
        return "a node of the witness has degree outside 2..4"
    branches = {v for v, d in w.degree() if d != 2}
    smooth = nx.MultiGraph()
    smooth.add_nodes_from(branches)
    seen = set()
    for b in branches:
        for first in w[b]:
            if (b, first) in seen:
                continue
            previous, current = b, first
            while current not in branches:
                previous, current = current, next(x for x in w[current] if x != previous)
            seen.add((current, previous))
            smooth.add_edge(b, current)
    if nx.number_of_selfloops(smooth) or smooth.number_of_edges() != nx.Graph(
            smooth).number_of_edges():
        return "two branch paths join the same branch nodes"
    simple = nx.Graph(smooth)
    if nx.is_isomorphic(simple, nx.complete_graph(5)):
        return None
    if nx.is_isomorphic(simple, nx.complete_bipartite_graph(3, 3)):
        return None
    return "the smoothed witness is neither K5 nor K3,3"


@pytest.fixture
def rng():
    return random.Random(1)
