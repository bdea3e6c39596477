"""layout_edges and is_planar_edges: numpy in, numpy out, and every bad argument refused."""

import random

import networkx as nx
import numpy as np
import pytest

import sorvel
from conftest import apollonian, delaunay, drawing_fault, subdivision_fault


def _edges(g):
    return np.array(list(nx.convert_node_labels_to_integers(g).edges()), dtype=np.int64)


def _fault(xy, edges):
    return drawing_fault({i: p for i, p in enumerate(xy)}, [tuple(e) for e in edges.tolist()])


@pytest.mark.parametrize("dtype", [np.int64, np.int32, np.uint16, np.int8, np.uint64])
def test_any_integer_array_gives_an_exact_int64_drawing(dtype):
    e = _edges(delaunay(60, random.Random(2)))
    xy = sorvel.layout_edges(e.astype(dtype))
    assert xy.dtype == np.int64 and xy.shape == (60, 2)
    assert _fault(xy, e) is None


def test_other_layouts_of_the_same_edges():
    e = _edges(apollonian(40, random.Random(5)))
    layouts = {
        "pairs": [tuple(r) for r in e.tolist()],
        "lists": e.tolist(),
        "fortran order": np.asfortranarray(e),
        "reversed columns": e[:, ::-1],
        "with loops and repeats": np.vstack([e, e[::3, ::-1], [[0, 0], [7, 7]]]),
    }
    for name, edges in layouts.items():
        xy = sorvel.layout_edges(edges)
        assert xy.shape == (40, 2), name
        assert _fault(xy, e) is None, name


def test_n_adds_isolated_nodes_and_defaults_to_the_largest_id():
    xy = sorvel.layout_edges([(0, 1), (1, 2)], n=6)
    assert xy.shape == (6, 2)
    assert len({tuple(p) for p in xy.tolist()}) == 6
    assert sorvel.layout_edges([(0, 4)]).shape == (5, 2)
    assert sorvel.layout_edges([]).shape == (0, 2)
    assert sorvel.layout_edges(np.empty((0, 2), dtype=np.int32), n=np.int64(3)).shape == (3, 2)


def test_non_planar_edges_raise_with_a_witness_on_the_ids():
    e = _edges(nx.petersen_graph())
    assert not sorvel.is_planar_edges(e)
    with pytest.raises(sorvel.NotPlanarError, match="G is not planar") as raised:
        sorvel.layout_edges(e)
    w = raised.value.witness
    assert raised.value.kind == "K3,3"
    assert set(map(frozenset, w.edges())) <= set(map(frozenset, e.tolist()))


BAD = [
    # (edges, n, algorithm, exception, message)
    ([(0, 1), (1, 5)], 3, "Kessan", ValueError, r"edges row 1: node id 5 is not in 0 \.\. n-1"),
    ([(0, 1), (-1, 0)], None, "Kessan", ValueError, r"edges row 1: node id -1"),
    (np.array([[0, 2**40]]), 10, "Kessan", ValueError, r"row 0: node id 1099511627776"),
    (np.array([[0, 2**63 + 5]], dtype=np.uint64), 4, "Kessan", ValueError, r"row 0"),
    ([(0, 1, 2)], None, "Kessan", ValueError, r"\(m, 2\) array.*shape \(1, 3\)"),
    ([0, 1], None, "Kessan", ValueError, r"shape \(2,\)"),
    ([[0, 1], [2]], None, "Kessan", ValueError, r"\(m, 2\) array"),
    ([(0.5, 1.0)], None, "Kessan", TypeError, r"integer node ids, not float64"),
    ([(True, False)], None, "Kessan", TypeError, r"integer node ids, not bool"),
    ([("a", "b")], None, "Kessan", TypeError, r"integer node ids"),
    ("01", None, "Kessan", TypeError, r"edges must be"),
    ([(0, 1)], "3", "Kessan", TypeError, r"n must be an integer, not str"),
    ([(0, 1)], 2.0, "Kessan", TypeError, r"n must be an integer, not float"),
    ([(0, 1)], -1, "Kessan", ValueError, r"n must not be negative"),
    ([(0, 1)], 2**40, "Kessan", ValueError, r"more than 2\^31 nodes"),
    ([(0, 1)], None, "NoSuchLayout", ValueError, r"no layout named 'NoSuchLayout'"),
    ([(0, 1)], None, 7, TypeError, r"algorithm must be a layout name, not int"),
]


@pytest.mark.parametrize("edges,n,algorithm,error,message", BAD)
def test_bad_arguments_raise_clear_errors(edges, n, algorithm, error, message):
    with pytest.raises(error, match=message):
        sorvel.layout_edges(edges, n, algorithm=algorithm)
    if algorithm == "Kessan":
        with pytest.raises(error, match=message):
            sorvel.is_planar_edges(edges, n)


def test_the_compiled_side_refuses_what_slips_past_the_checks():
    from sorvel import _sorvel
    with pytest.raises(ValueError, match="row 0: node id 9"):
        _sorvel.layout(np.array([[0, 9]], dtype=np.int64), 3, "Kessan")
    with pytest.raises(ValueError, match=r"\(m, 2\)"):
        _sorvel.is_planar(np.zeros((2, 3), dtype=np.int64), 3)
    with pytest.raises(ValueError, match="row 1"):
        _sorvel.witness(np.array([[0, 1], [1, -4]], dtype=np.int64), 3)
    with pytest.raises(_sorvel.LayoutRefused):
        _sorvel.layout(_edges(nx.complete_graph(5)), 5, "Kessan")


@pytest.mark.parametrize("seed", range(30))
def test_random_multigraph_arrays_are_drawn_or_explained(seed):
    """Loops, repeats both ways round, isolated ids: a drawing of the simple graph if it is
    planar, else a witness inside it, as NetworkX decides."""
    rng = np.random.default_rng(seed)
    n = int(rng.integers(1, 25))
    m = int(rng.integers(0, 3 * n + 3))
    e = rng.integers(0, n, size=(m, 2))
    simple = nx.Graph()
    simple.add_nodes_from(range(n))
    simple.add_edges_from((u, v) for u, v in e.tolist() if u != v)
    planar = nx.check_planarity(simple)[0]
    assert sorvel.is_planar_edges(e, n) == planar
    if planar:
        xy = sorvel.layout_edges(e, n)
        assert xy.shape == (n, 2)
        assert drawing_fault({i: p for i, p in enumerate(xy)}, list(simple.edges())) is None
    else:
        with pytest.raises(sorvel.NotPlanarError) as raised:
            sorvel.layout_edges(e, n)
        assert subdivision_fault(raised.value.witness, simple) is None
