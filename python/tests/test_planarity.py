"""check_planarity against NetworkX's on the same graphs; witnesses of non-planar graphs."""

import random

import networkx as nx
import pytest

import sorvel
from conftest import PLANAR_CASES, apollonian, subdivision_fault


def random_graphs():
    """Planar and non-planar graphs around the planarity threshold, and ones just past it."""
    cases = []
    for seed in range(40):
        rng = random.Random(seed)
        n = rng.randrange(5, 40)
        cases.append((f"gnm-seed{seed}", nx.gnm_random_graph(n, rng.randrange(n, 3 * n), seed)))
    for seed in range(6):
        rng = random.Random(seed)
        g = apollonian(rng.randrange(5, 50), rng)
        u, v = rng.sample([x for x in g if g.degree(x) < len(g) - 1], 2)
        while g.has_edge(u, v):
            u, v = rng.sample(list(g), 2)
        # A maximal planar graph plus any edge is not planar.
        g.add_edge(u, v)
        cases.append((f"triangulation-plus-one-seed{seed}", g))
    named = {"K5": nx.complete_graph(5), "K3,3": nx.complete_bipartite_graph(3, 3),
             "petersen": nx.petersen_graph(), "K7": nx.complete_graph(7),
             "K3,3-in-a-forest": nx.disjoint_union_all(
                 [nx.path_graph(5), nx.complete_bipartite_graph(3, 3), nx.star_graph(3)]),
             "subdivided-K5": _subdivided(nx.complete_graph(5), 3)}
    return cases + list(named.items()) + PLANAR_CASES[::3]


def _subdivided(g, k):
    h = nx.Graph()
    for u, v in g.edges():
        nx.add_path(h, [u] + [(u, v, i) for i in range(k)] + [v])
    return h


CASES = random_graphs()


@pytest.mark.parametrize("name,g", CASES, ids=[c[0] for c in CASES])
def test_answers_and_certificates_match_networkx(name, g):
    expected, _ = nx.check_planarity(g)
    is_planar, embedding = sorvel.check_planarity(g)
    assert is_planar == expected
    assert sorvel.is_planar_edges(list(nx.convert_node_labels_to_integers(g).edges()),
                                  n=len(g)) == expected
    if is_planar:
        assert isinstance(embedding, nx.PlanarEmbedding)
        embedding.check_structure()
        assert set(embedding.nodes) == set(g.nodes)
        assert nx.utils.edges_equal(nx.Graph(embedding).edges(), g.edges())
        return
    assert embedding is None
    planar, witness = sorvel.check_planarity(g, counterexample=True)
    assert not planar
    assert subdivision_fault(witness, g) is None
    with pytest.raises(nx.NetworkXException, match=r"^G is not planar\.$") as raised:
        sorvel.planar_layout(g)
    assert isinstance(raised.value, sorvel.NotPlanarError)
    assert subdivision_fault(raised.value.witness, g) is None
    assert raised.value.kind in ("K5", "K3,3")


def test_embedding_rotation_is_clockwise_as_networkx_means_it():
    # A triangle drawn counter-clockwise 0, 1, 2 has faces [0, 1, 2] and [0, 2, 1]; the
    # embedding's own faces must then be the drawing's faces.
    g = nx.Graph([(0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)])
    _, embedding = sorvel.check_planarity(g)
    pos = sorvel.planar_layout(g, grid=True)
    for v in g:
        ring = list(embedding.neighbors_cw_order(v))
        angles = [_angle(pos[w] - pos[v]) for w in ring]
        # Clockwise: angles decrease around the ring, with exactly one wrap.
        drops = sum(angles[i] < angles[i - 1] for i in range(len(ring)))
        assert drops == len(ring) - 1, (v, ring, angles)


def _angle(d):
    import math
    return math.atan2(int(d[1]), int(d[0]))


def test_the_error_keeps_its_witness_through_pickling():
    import pickle
    with pytest.raises(sorvel.NotPlanarError) as raised:
        sorvel.planar_layout(nx.complete_graph(5))
    copy = pickle.loads(pickle.dumps(raised.value))
    assert str(copy) == "G is not planar." and copy.kind == "K5"
    assert nx.utils.edges_equal(copy.witness.edges(), nx.complete_graph(5).edges())


@pytest.mark.parametrize("kind", [nx.DiGraph, nx.MultiGraph, nx.MultiDiGraph])
def test_other_graph_classes_are_tested_as_their_simple_graph(kind):
    for g, planar in ((nx.complete_graph(5), False), (nx.wheel_graph(8), True)):
        h = kind(g)
        h.add_edges_from([(0, 0), (1, 2)])
        is_planar, certificate = sorvel.check_planarity(h, counterexample=True)
        assert is_planar == planar
        if planar:
            certificate.check_structure()
        else:
            assert subdivision_fault(certificate, nx.Graph(h)) is None
