from collections.abc import Hashable, Iterable, Sequence
from typing import Any, Literal, overload

import networkx as nx
import numpy as np
import numpy.typing as npt

__version__: str

class NotPlanarError(nx.NetworkXException):
    def __init__(self, witness: nx.Graph | None = ..., message: str = ...) -> None: ...
    @property
    def witness(self) -> nx.Graph | None: ...
    @property
    def kind(self) -> Literal["K5", "K3,3", ""]: ...

class LayoutError(nx.NetworkXException): ...

def layouts() -> list[str]: ...
@overload
def planar_layout(
    G: nx.Graph | Iterable[Hashable],
    scale: float = ...,
    center: npt.ArrayLike | None = ...,
    dim: int = ...,
    *,
    algorithm: str = ...,
    grid: Literal[False] = ...,
) -> dict[Any, np.ndarray[Any, np.dtype[np.float64]]]: ...
@overload
def planar_layout(
    G: nx.Graph | Iterable[Hashable],
    scale: float = ...,
    center: npt.ArrayLike | None = ...,
    dim: int = ...,
    *,
    algorithm: str = ...,
    grid: Literal[True],
) -> dict[Any, np.ndarray[Any, np.dtype[np.int64]]]: ...
@overload
def check_planarity(
    G: nx.Graph, counterexample: Literal[False] = ...
) -> tuple[Literal[True], nx.PlanarEmbedding] | tuple[Literal[False], None]: ...
@overload
def check_planarity(
    G: nx.Graph, counterexample: Literal[True]
) -> tuple[Literal[True], nx.PlanarEmbedding] | tuple[Literal[False], nx.Graph]: ...
def layout_edges(
    edges: npt.ArrayLike | Sequence[tuple[int, int]],
    n: int | None = ...,
    *,
    algorithm: str = ...,
) -> np.ndarray[Any, np.dtype[np.int64]]: ...
def is_planar_edges(
    edges: npt.ArrayLike | Sequence[tuple[int, int]], n: int | None = ...
) -> bool: ...
