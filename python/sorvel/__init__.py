"""Planar straight-line drawings on an integer grid, for NetworkX graphs and numpy edge arrays.

``sorvel.planar_layout`` and ``sorvel.check_planarity`` take the arguments of their NetworkX
namesakes and return what those return, computed by the Sorvel framework's linear-time
planarity test and its layout plugins (``Kessan`` by default: every planar graph of n nodes on
a grid of at most (2n - 4) x (n - 2)). ``layout_edges`` and ``is_planar_edges`` work on an
(m, 2) array of node ids without building a NetworkX graph.

Directed graphs, multigraphs and loops are laid out and tested as their underlying simple
graph. The layouts run without the GIL, so threads can lay out several graphs at once.
"""

import os
from itertools import chain, repeat

import networkx as nx
import numpy as np

from . import _sorvel

__version__ = _sorvel.VERSION

__all__ = [
    "NotPlanarError",
    "LayoutError",
    "planar_layout",
    "check_planarity",
    "layout_edges",
    "is_planar_edges",
    "layouts",
]

# A float coordinate holds every integer below 2^24 exactly; past it, grid points round away.
_EXACT_LIMIT = 1 << 24


class NotPlanarError(nx.NetworkXException):
    """The graph is not planar. ``witness`` holds a subdivision of K5 or K3,3 found in it, as a
    ``networkx.Graph`` on the graph's own nodes; ``kind`` says which ("K5" or "K3,3").

    A raised error finds its witness when ``witness`` or ``kind`` is first read: the search
    costs several planarity tests, and most callers only want to know that G is not planar.
    """

    def __init__(self, witness=None, message="G is not planar."):
        super().__init__(message)
        self._witness = witness
        self._source = None

    @classmethod
    def _of(cls, a, n, nodes):
        error = cls()
        error._source = (a, n, nodes)
        return error

    @property
    def witness(self):
        if self._witness is None and self._source is not None:
            self._witness = _witness_graph(*self._source)
            self._source = None
        return self._witness

    @property
    def kind(self):
        return "" if self.witness is None else _kuratowski_kind(self.witness)

    def __reduce__(self):
        # Exceptions pickle as their args, which here would put the message in the witness.
        return type(self), (self.witness, str(self))


class LayoutError(nx.NetworkXException):
    """A layout refused a graph for a reason other than non-planarity, or its grid is too large
    for exact coordinates."""


def _plugin_folders():
    folders = [d for d in os.environ.get("SORVEL_PLUGIN_PATH", "").split(":") if d]
    here = os.path.dirname(os.path.realpath(__file__))
    # Run from the build tree, the package uses the plugins built beside it, not an install.
    if here == os.path.realpath(_sorvel.BUILD_PACKAGE_DIR):
        folders.append(_sorvel.BUILD_PLUGIN_DIR)
    else:
        folders.append(os.path.join(here, "lib", "sorvel", "plugins"))
    return folders


def _load_plugins():
    log = []
    for folder in _plugin_folders():
        if os.path.isdir(folder):
            _loaded, messages = _sorvel.load_plugins(folder)
            log.append(messages)
    return "".join(log)


_PLUGIN_LOG = _load_plugins()


def layouts():
    """The names of the registered layouts, sorted; each is a valid ``algorithm=``."""
    return _sorvel.layouts()


def _edge_array(edges, n):
    """``edges`` as a C-contiguous (m, 2) int64 array and the node count, both checked."""
    if isinstance(edges, (str, bytes)):
        raise TypeError("edges must be an (m, 2) array or a sequence of node id pairs")
    try:
        a = np.asarray(edges)
    except ValueError as e:
        raise ValueError(f"edges must be an (m, 2) array of node ids: {e}") from None
    if a.shape in ((0,), (0, 2)):
        # An empty list has no integer dtype to check.
        a = np.empty((0, 2), dtype=np.int64)
    if a.ndim != 2 or a.shape[1] != 2:
        raise ValueError(f"edges must be an (m, 2) array of node ids, not shape {a.shape}")
    if a.dtype.kind not in "iu":
        raise TypeError(f"edges must hold integer node ids, not {a.dtype}")
    if n is None:
        n = int(a.max()) + 1 if len(a) else 0
    elif isinstance(n, (bool, np.bool_)) or not isinstance(n, (int, np.integer)):
        raise TypeError(f"n must be an integer, not {type(n).__name__}")
    n = int(n)
    if n < 0:
        raise ValueError(f"n must not be negative, not {n}")
    if len(a):
        bad = (a < 0) | (a >= n)
        if bad.any():
            row = int(np.flatnonzero(bad.any(axis=1))[0])
            u, v = (int(x) for x in a[row])
            raise ValueError(
                f"edges row {row}: node id {u if bad[row, 0] else v} is not in "
                f"0 .. n-1 (n = {n})")
    return np.ascontiguousarray(a, dtype=np.int64), n


def _check_algorithm(algorithm):
    if not isinstance(algorithm, str):
        raise TypeError(f"algorithm must be a layout name, not {type(algorithm).__name__}")
    names = _sorvel.layouts()
    if algorithm not in names:
        known = ", ".join(names) if names else "none; plugin folders: " + ", ".join(
            _plugin_folders()) + (f" ({_PLUGIN_LOG.strip()})" if _PLUGIN_LOG.strip() else "")
        raise ValueError(f"no layout named {algorithm!r}; registered: {known}")


def _grid(a, n, algorithm, nodes):
    """The layout's grid coordinates as an (n, 2) int64 array, or the reason it has none."""
    _check_algorithm(algorithm)
    try:
        xy = _sorvel.layout(a, n, algorithm)
    except _sorvel.LayoutRefused as refusal:
        if not _sorvel.is_planar(a, n):
            raise NotPlanarError._of(a, n, nodes) from None
        raise LayoutError(f"{algorithm}: {refusal}") from None
    if len(xy) and not np.all(np.abs(xy) < _EXACT_LIMIT):
        raise LayoutError(
            f"{algorithm}: the grid is larger than 2^24 in one direction, beyond what the "
            "layout's coordinates hold exactly")
    if not np.array_equal(xy, np.floor(xy)):
        raise LayoutError(f"{algorithm}: placed nodes off the integer grid")
    return xy.astype(np.int64)


def _witness_graph(a, n, nodes):
    w = nx.Graph()
    pairs = _sorvel.witness(a, n)
    if nodes is None:
        w.add_edges_from(map(tuple, pairs.tolist()))
    else:
        w.add_edges_from((nodes[u], nodes[v]) for u, v in pairs.tolist())
    return w


def _kuratowski_kind(w):
    degrees = sorted(d for _, d in w.degree() if d != 2)
    if degrees == [4] * 5:
        return "K5"
    if degrees == [3] * 6:
        return "K3,3"
    return ""


def layout_edges(edges, n=None, *, algorithm="Kessan"):
    """Grid coordinates of a layout of the graph given by its edges.

    Parameters
    ----------
    edges : (m, 2) array_like of int
        Node ids 0 .. n-1, one edge per row; any integer dtype or a sequence of pairs.
        Loops and repeated edges (either way round) are ignored.
    n : int, optional
        The number of nodes; by default one more than the largest id.
    algorithm : str
        A registered layout, see ``layouts()``.

    Returns
    -------
    (n, 2) numpy.ndarray of int64
        Row i holds the grid point (x, y) of node i.

    Raises
    ------
    NotPlanarError
        The graph is not planar; ``witness`` holds a K5 or K3,3 subdivision.
    ValueError
        A node id out of range (the message names its row), a bad shape, an unknown layout.
    TypeError
        Edges that are not integers, an ``n`` that is not an integer.
    """
    a, n = _edge_array(edges, n)
    return _grid(a, n, algorithm, None)


def is_planar_edges(edges, n=None):
    """Whether the graph given by an (m, 2) array of node ids 0 .. n-1 is planar.

    ``edges`` and ``n`` are read as in ``layout_edges``; linear time.
    """
    a, n = _edge_array(edges, n)
    return _sorvel.is_planar(a, n)


def _from_networkx(G):
    """(nodes, edges, n): G's nodes in iteration order and its edges as index pairs."""
    nodes = list(G)
    n = len(nodes)
    adj = G._adj if hasattr(G, "_adj") else G.adj
    # Every node's neighbours in one flat run: no Python-level loop per edge. Each undirected
    # edge appears from both ends; the compiled side keeps it once.
    rows = list(map(adj.__getitem__, nodes))
    degrees = np.fromiter(map(len, rows), dtype=np.int64, count=n)
    ends = int(degrees.sum())
    flat = chain.from_iterable(rows)
    labels = _int_labels(nodes)
    if labels is None:
        index = {v: i for i, v in enumerate(nodes)}
        far = np.fromiter(map(index.__getitem__, flat), dtype=np.int64, count=ends)
    else:
        far = _positions(labels, np.fromiter(flat, dtype=np.int64, count=ends))
    edges = np.empty((ends, 2), dtype=np.int64)
    edges[:, 0] = np.repeat(np.arange(n, dtype=np.int64), degrees)
    edges[:, 1] = far
    return nodes, edges, n


def _int_labels(nodes):
    """The nodes as an int64 array when all are plain Python ints that fit, else None."""
    if not set(map(type, nodes)) <= {int}:
        return None
    try:
        return np.fromiter(nodes, dtype=np.int64, count=len(nodes))
    except OverflowError:
        return None


def _positions(labels, values):
    """The position in `labels` (distinct int64s) of each of `values`, all of them labels.

    A dict lookup per edge end costs a cache miss each on large graphs; these are array
    operations instead: a lookup table when the labels are dense, a binary search otherwise.
    """
    n = len(labels)
    if n == 0:
        return values
    low, high = int(labels.min()), int(labels.max())
    if n == high + 1 and low == 0 and np.array_equal(labels, np.arange(n)):
        return values
    if high - low < 4 * n:
        table = np.empty(high - low + 1, dtype=np.int64)
        table[labels - low] = np.arange(n, dtype=np.int64)
        return table[values - low]
    order = np.argsort(labels, kind="stable")
    return order[np.searchsorted(labels, values, sorter=order)]


def _process_params(G, center, dim):
    if not isinstance(G, nx.Graph):
        empty = nx.Graph()
        empty.add_nodes_from(G)
        G = empty
    center = np.zeros(dim) if center is None else np.asarray(center)
    if len(center) != dim:
        raise ValueError("length of center coordinates must match dimension of layout")
    return G, center


def planar_layout(G, scale=1, center=None, dim=2, *, algorithm="Kessan", grid=False):
    """Position nodes without edge intersections.

    A drop-in for ``networkx.planar_layout``: the same arguments and the same result, the
    positions rescaled into [-scale, scale] around ``center`` by ``networkx.rescale_layout``.
    The drawing is a straight-line drawing on an integer grid, computed in linear time.

    Parameters
    ----------
    G : NetworkX graph or list of nodes
        A position is assigned to every node of G. Directed graphs, multigraphs and loops are
        drawn as their underlying simple graph; nodes may be any hashable objects.
    scale : number (default: 1)
        Scale factor for positions.
    center : array-like or None
        Coordinate pair around which to center the layout.
    dim : int
        Dimension of layout; only 2 is possible.
    algorithm : str (default: "Kessan")
        A registered layout, see ``sorvel.layouts()``.
    grid : bool (default: False)
        Return the exact integer grid points (int64) instead, neither rescaled nor centered.

    Returns
    -------
    pos : dict
        A dictionary of positions keyed by node, in G's node order.

    Raises
    ------
    NotPlanarError (a networkx.NetworkXException)
        If G is not planar, with the message "G is not planar."; its ``witness`` attribute
        holds a subdivision of K5 or K3,3 contained in G.
    ValueError
        If dim is not 2, center has the wrong length or the layout is unknown.

    Examples
    --------
    >>> G = nx.path_graph(4)
    >>> pos = sorvel.planar_layout(G)
    """
    if dim != 2:
        raise ValueError("can only handle 2 dimensions")
    G, center = _process_params(G, center, dim)
    if len(G) == 0:
        return {}
    nodes, a, n = _from_networkx(G)
    xy = _grid(a, n, algorithm, nodes)
    if grid:
        return dict(zip(nodes, xy))
    pos = nx.rescale_layout(xy.astype(np.float64), scale=scale) + center
    return dict(zip(nodes, pos))


def _half_edge_data(cw, ccw):
    return {"cw": cw, "ccw": ccw}


def check_planarity(G, counterexample=False):
    """Check if a graph is planar and return a counterexample or an embedding.

    A drop-in for ``networkx.check_planarity``, computed by the framework's linear-time
    left-right planarity test. Directed graphs, multigraphs and loops are tested as their
    underlying simple graph.

    Parameters
    ----------
    G : NetworkX graph
    counterexample : bool
        Whether to find a Kuratowski subgraph when G is not planar.

    Returns
    -------
    (is_planar, certificate) : (bool, NetworkX graph) tuple
        ``(True, embedding)`` with a ``networkx.PlanarEmbedding`` of G's nodes when G is
        planar; otherwise ``(False, None)``, or with ``counterexample`` ``(False, K)`` where K
        is a ``networkx.Graph``: a subdivision of K5 or K3,3 contained in G.
    """
    nodes, a, n = _from_networkx(G)
    rotation = _sorvel.rotation(a, n)
    if rotation is None:
        return False, (_witness_graph(a, n, nodes) if counterexample else None)
    begin, neighbours = (r.tolist() for r in rotation)
    embedding = nx.PlanarEmbedding()
    embedding.add_nodes_from(nodes)
    first = {}
    half_edges = []
    # The framework's rotation is counter-clockwise; PlanarEmbedding walks clockwise.
    for i, v in enumerate(nodes):
        ring = [nodes[w] for w in neighbours[begin[i]:begin[i + 1]]]
        if not ring:
            continue
        ring.reverse()
        first[v] = ring[0]
        half_edges.extend(
            zip(repeat(v), ring,
                map(_half_edge_data, ring[1:] + ring[:1], ring[-1:] + ring[:-1])))
    embedding.add_edges_from(half_edges)
    nx.set_node_attributes(embedding, first, "first_nbr")
    return True, embedding
