"""planar_layout: exact drawings on many planar families, NetworkX's arguments and rescaling."""

import random

import networkx as nx
import numpy as np
import pytest

import sorvel
from conftest import PLANAR_CASES, apollonian, drawing_fault, relabelled


@pytest.mark.parametrize("name,g", PLANAR_CASES, ids=[c[0] for c in PLANAR_CASES])
def test_every_drawing_is_planar_on_the_grid(name, g):
    pos = sorvel.planar_layout(g, grid=True)
    assert list(pos) == list(g)
    assert all(p.dtype == np.int64 and p.shape == (2,) for p in pos.values())
    assert drawing_fault(pos, list(g.edges())) is None


@pytest.mark.parametrize("seed", range(8))
def test_nodes_of_any_type_and_order_are_drawn_as_the_same_graph(seed):
    rng = random.Random(seed)
    g = relabelled(apollonian(rng.randrange(3, 40), rng), rng)
    pos = sorvel.planar_layout(g, grid=True)
    assert list(pos) == list(g)
    assert drawing_fault(pos, list(g.edges())) is None


@pytest.mark.parametrize("seed", range(4))
def test_a_triangulation_fits_the_grid_bound(seed):
    n = 10 + 15 * seed
    g = apollonian(n, random.Random(seed))
    xy = np.array(list(sorvel.planar_layout(g, grid=True).values()))
    width, height = np.ptp(xy, axis=0)
    assert width <= 2 * n - 4 and height <= n - 2


def _with_extras(g, kind, rng):
    """g as a directed graph, a multigraph or with loops: the same underlying simple graph."""
    if kind == "directed":
        h = nx.DiGraph()
        h.add_nodes_from(g)
        # Both directions for some edges: still one edge underneath.
        h.add_edges_from((v, u) if rng.random() < 0.5 else (u, v) for u, v in g.edges())
        h.add_edges_from((v, u) for u, v in list(g.edges())[::3])
        return h
    h = nx.MultiGraph() if kind == "multi" else nx.Graph()
    h.add_nodes_from(g)
    h.add_edges_from(g.edges())
    if kind == "multi":
        h.add_edges_from(list(g.edges())[::2])
    h.add_edges_from((v, v) for v in list(g)[::4])
    if kind == "multi-directed-loops":
        h = nx.MultiDiGraph(h)
    return h


@pytest.mark.parametrize("kind", ["directed", "multi", "loops", "multi-directed-loops"])
def test_directed_multi_and_loop_graphs_are_drawn_as_their_simple_graph(kind):
    rng = random.Random(3)
    g = apollonian(30, rng)
    h = _with_extras(g, kind, rng)
    pos = sorvel.planar_layout(h, grid=True)
    assert list(pos) == list(h)
    assert drawing_fault(pos, list(g.edges())) is None


@pytest.mark.parametrize("scale,center", [(1, None), (3.5, (10, -2)), (0.25, np.array([1, 1])),
                                          (-2, [0, 0])])
@pytest.mark.parametrize("name", ["delaunay-seed0", "grid-seed2", "one-node", "two-nodes",
                                  "mixed-seed1", "path"])
def test_rescaling_is_networkx_planar_layouts_on_the_same_positions(name, scale, center,
                                                                     monkeypatch):
    g = dict(PLANAR_CASES)[name]
    ours = sorvel.planar_layout(g, scale=scale, center=center)
    grid = sorvel.planar_layout(g, grid=True)
    # NetworkX's own planar_layout, fed our grid points in place of its own drawing.
    monkeypatch.setattr(nx, "combinatorial_embedding_to_pos", lambda embedding: grid)
    theirs = nx.planar_layout(g, scale=scale, center=center)
    assert ours.keys() == theirs.keys()
    for v in g:
        assert ours[v].dtype == np.float64
        np.testing.assert_allclose(ours[v], theirs[v], rtol=0, atol=1e-12)


def test_arguments_behave_as_in_networkx():
    assert sorvel.planar_layout(nx.Graph()) == {} == nx.planar_layout(nx.Graph())
    nodes = ["a", "b", "c"]
    ours, theirs = sorvel.planar_layout(nodes), nx.planar_layout(nodes)
    assert ours.keys() == theirs.keys()
    for v in nodes:
        np.testing.assert_allclose(ours[v], theirs[v], atol=1e-12)
    for call in (sorvel.planar_layout, nx.planar_layout):
        with pytest.raises(ValueError, match="can only handle 2 dimensions"):
            call(nx.path_graph(3), dim=3)
        with pytest.raises(ValueError, match="length of center coordinates"):
            call(nx.path_graph(3), center=(1, 2, 3))
    # The grid is the grid: scale and center do not touch it.
    grid = sorvel.planar_layout(nx.path_graph(3), scale=5, center=(9, 9), grid=True)
    plain = sorvel.planar_layout(nx.path_graph(3), grid=True)
    assert all(np.array_equal(grid[v], plain[v]) for v in plain)


def test_algorithm_names_come_from_the_registry():
    assert "Kessan" in sorvel.layouts()
    g = nx.wheel_graph(7)
    for name in sorvel.layouts():
        try:
            pos = sorvel.planar_layout(g, algorithm=name, grid=True)
        except sorvel.LayoutError:
            continue  # a layout may refuse graphs of its own choosing, but must say so
        assert drawing_fault(pos, list(g.edges())) is None
    with pytest.raises(ValueError, match="no layout named 'Nope'; registered: .*Kessan"):
        sorvel.planar_layout(g, algorithm="Nope")
    with pytest.raises(TypeError, match="algorithm must be a layout name"):
        sorvel.planar_layout(g, algorithm=None)


def test_help_shows_the_docstrings():
    for f in (sorvel.planar_layout, sorvel.check_planarity, sorvel.layout_edges,
              sorvel.is_planar_edges, sorvel.layouts):
        assert f.__doc__ and len(f.__doc__.strip()) > 40
    assert "grid : bool" in sorvel.planar_layout.__doc__


LABELLINGS = {
    "shuffled dense ints": lambda i, perm: perm[i],
    "sparse ints": lambda i, perm: perm[i] * 7919 - 10**9,
    "beyond int64": lambda i, perm: perm[i] + 2**70,
    "strings": lambda i, perm: f"v{perm[i]}",
    "tuples": lambda i, perm: (perm[i] % 3, perm[i]),
}


@pytest.mark.parametrize("labelling", LABELLINGS)
def test_labels_do_not_change_the_drawing(labelling):
    rng = random.Random(4)
    g = apollonian(200, rng)
    perm = list(range(len(g)))
    rng.shuffle(perm)
    f = {v: LABELLINGS[labelling](v, perm) for v in g}
    h = nx.relabel_nodes(g, f, copy=True)
    assert [f[v] for v in g] == list(h)
    pos, relabelled_pos = (sorvel.planar_layout(x, grid=True) for x in (g, h))
    assert all(np.array_equal(pos[v], relabelled_pos[f[v]]) for v in g)


def test_graph_views_and_embeddings_are_drawn_as_graphs():
    g = nx.grid_2d_graph(6, 7)
    view = nx.subgraph_view(g, filter_node=lambda v: v != (2, 2),
                            filter_edge=lambda u, v: (u, v) != ((0, 0), (0, 1)))
    _, embedding = nx.check_planarity(apollonian(25, random.Random(8)))
    for h in (view, nx.reverse_view(nx.DiGraph(g)), embedding):
        pos = sorvel.planar_layout(h, grid=True)
        assert list(pos) == list(h)
        assert drawing_fault(pos, list(nx.Graph(h).edges())) is None
