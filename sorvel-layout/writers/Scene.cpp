#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>

namespace svl::cli {
namespace {

// Sizes in pixels at 96 per inch, multiplied by the medium's pixel.
constexpr double MARGIN = 12.0;
constexpr double FONT = 11.0;
constexpr double MAX_DOT = 4.5;
constexpr double MAX_EDGE = 1.25;
constexpr double MIN_EDGE = 0.2;
constexpr double MAX_ARROW = 9.0;
// A picture chosen from the drawing is at least this wide or high, and at most this large
// either way: beyond it, dots give way to lines rather than the file to megapixels.
constexpr double MIN_SIDE = 400.0;
constexpr double MAX_SIDE = 4096.0;
// An estimate of a DejaVu Sans code point's advance, in ems: labels are chosen from it, so that
// every medium shows the same ones whatever its font machinery measures.
constexpr double ADVANCE = 0.62;
constexpr std::size_t LABEL_CODE_POINTS = 40;
// A cell holding more nodes than this is too crowded for a label to sit beside any of them.
constexpr std::size_t CROWDED_CELL = 48;
// Past this many (edge, cell) pairs, labels stop checking edges: a drawing that dense shows few
// labels anyway, and those it shows have a halo.
constexpr std::size_t EDGE_CELL_BUDGET = 8000000;

// Up-right first, then round the clock, y downward.
constexpr double COMPASS[8][2] = {
    {M_SQRT1_2, -M_SQRT1_2}, {1, 0},  {M_SQRT1_2, M_SQRT1_2},   {0, 1},
    {-M_SQRT1_2, M_SQRT1_2}, {-1, 0}, {-M_SQRT1_2, -M_SQRT1_2}, {0, -1}};

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

/// The estimated width of `s` in ems: a CJK, Hangul or other wide character (from U+3000 on,
/// UTF-8 lead byte E3 or more) takes a whole em.
double emsOf(std::string_view s) {
    double ems = 0;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            ems += b >= 0xE3 ? 1.0 : ADVANCE;
        }
    }
    return ems;
}

std::size_t codePoints(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

/// For each node, the direction (unit vector, y downward) of the middle of the widest angle
/// between its edges: the side of the node where its label covers none of them.
std::vector<std::pair<double, double>> openSides(const Drawing& d) {
    const InputGraph& g = d.graph;
    std::size_t n = g.nodeCount();
    std::vector<std::uint32_t> begin(n + 1, 0);
    for (auto [u, v] : g.edges) {
        if (u != v) {
            ++begin[u + 1];
            ++begin[v + 1];
        }
    }
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    std::vector<double> angles(begin[n]);
    {
        std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
        for (auto [u, v] : g.edges) {
            if (u == v) {
                continue;
            }
            auto dx = static_cast<double>(d.x[v] - d.x[u]);
            auto dy = static_cast<double>(d.y[u] - d.y[v]);
            if (dx == 0 && dy == 0) {
                continue;
            }
            angles[at[u]++] = std::atan2(dy, dx);
            angles[at[v]++] = std::atan2(-dy, -dx);
        }
    }
    std::vector<std::pair<double, double>> sides(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto first = angles.begin() + begin[i];
        auto last = angles.begin() + begin[i + 1];
        if (first == last) {
            sides[i] = {M_SQRT1_2, -M_SQRT1_2};
            continue;
        }
        std::sort(first, last);
        // Up and to the right wins a tie, which is where a reader looks for a label first.
        double bestGap = *first + 2 * M_PI - *(last - 1);
        double bestMid = *(last - 1) + bestGap / 2;
        for (auto a = first; a + 1 < last; ++a) {
            double gap = *(a + 1) - *a;
            if (gap > bestGap + 1e-9) {
                bestGap = gap;
                bestMid = *a + gap / 2;
            }
        }
        sides[i] = {std::cos(bestMid), std::sin(bestMid)};
    }
    return sides;
}

/// Nodes bucketed by cell of the picture, so that a label's box is checked against the nodes
/// near it only.
class NodeCells {
public:
    NodeCells(const std::vector<double>& xs, const std::vector<double>& ys, double width,
              double height, double cell)
        : m_cell(cell) {
        // At most about four million cells, whatever the picture's size.
        m_cell = std::max(cell, std::sqrt(width * height / 4e6));
        m_columns = static_cast<std::size_t>(width / m_cell) + 1;
        m_rows = static_cast<std::size_t>(height / m_cell) + 1;
        m_begin.assign(m_columns * m_rows + 1, 0);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            ++m_begin[cellOf(xs[i], ys[i]) + 1];
        }
        std::partial_sum(m_begin.begin(), m_begin.end(), m_begin.begin());
        m_nodes.resize(xs.size());
        std::vector<std::uint32_t> at(m_begin.begin(), m_begin.end() - 1);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            m_nodes[at[cellOf(xs[i], ys[i])]++] = static_cast<std::uint32_t>(i);
        }
    }

    /// Calls `visit(node)` for the nodes in the cells `b` touches until it returns true; true
    /// when it did, or when one of those cells is crowded.
    template <typename Visit>
    bool any(const Box& b, Visit visit) const {
        std::size_t c0 = column(b.x0), c1 = column(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        for (std::size_t r = r0; r <= r1; ++r) {
            for (std::size_t c = c0; c <= c1; ++c) {
                std::size_t k = r * m_columns + c;
                if (m_begin[k + 1] - m_begin[k] > CROWDED_CELL) {
                    return true;
                }
                for (std::uint32_t i = m_begin[k]; i < m_begin[k + 1]; ++i) {
                    if (visit(m_nodes[i])) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    std::size_t column(double x) const {
        return std::min(m_columns - 1, static_cast<std::size_t>(std::max(0.0, x / m_cell)));
    }
    std::size_t row(double y) const {
        return std::min(m_rows - 1, static_cast<std::size_t>(std::max(0.0, y / m_cell)));
    }
    std::size_t columns() const { return m_columns; }
    std::size_t rows() const { return m_rows; }
    double cellSize() const { return m_cell; }

private:
    std::size_t cellOf(double x, double y) const { return row(y) * m_columns + column(x); }

    double m_cell;
    std::size_t m_columns = 1;
    std::size_t m_rows = 1;
    std::vector<std::uint32_t> m_begin;
    std::vector<std::uint32_t> m_nodes;
};

/// Edges bucketed by the cells they pass through, so that a label can keep off them. Each
/// edge is listed in every cell of each row band it crosses, between where it enters and
/// leaves that band: a few cells more than it touches, none fewer.
class EdgeCells {
public:
    /// Empty, and `isUsed()` false, when the edges would fill more than `budget` cells.
    EdgeCells(const Drawing& d, const std::vector<double>& xs, const std::vector<double>& ys,
              const NodeCells& cells, std::size_t budget)
        : m_cells(cells) {
        const auto& edges = d.graph.edges;
        std::size_t total = 0;
        m_begin.assign(cells.columns() * cells.rows() + 1, 0);
        for (auto [u, v] : edges) {
            forCells(xs[u], ys[u], xs[v], ys[v], [&](std::size_t k) {
                ++m_begin[k + 1];
                ++total;
            });
            if (total > budget) {
                m_begin.clear();
                return;
            }
        }
        std::partial_sum(m_begin.begin(), m_begin.end(), m_begin.begin());
        m_edges.resize(total);
        std::vector<std::uint32_t> at(m_begin.begin(), m_begin.end() - 1);
        for (std::uint32_t e = 0; e < edges.size(); ++e) {
            auto [u, v] = edges[e];
            forCells(xs[u], ys[u], xs[v], ys[v], [&](std::size_t k) { m_edges[at[k]++] = e; });
        }
        m_isUsed = true;
    }

    bool isUsed() const { return m_isUsed; }

    /// True when an edge, or too many edges to tell, pass through `b`.
    bool crosses(const Box& b, const Drawing& d, const std::vector<double>& xs,
                 const std::vector<double>& ys) const {
        if (!m_isUsed) {
            return false;
        }
        for (std::size_t r = m_cells.row(b.y0); r <= m_cells.row(b.y1); ++r) {
            for (std::size_t c = m_cells.column(b.x0); c <= m_cells.column(b.x1); ++c) {
                std::size_t k = r * m_cells.columns() + c;
                if (m_begin[k + 1] - m_begin[k] > CROWDED_CELL) {
                    return true;
                }
                for (std::uint32_t i = m_begin[k]; i < m_begin[k + 1]; ++i) {
                    auto [u, v] = d.graph.edges[m_edges[i]];
                    if (segmentMeetsBox(xs[u], ys[u], xs[v], ys[v], b)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    template <typename Visit>
    void forCells(double x0, double y0, double x1, double y1, Visit visit) const {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        std::size_t r0 = m_cells.row(y0), r1 = m_cells.row(y1);
        double cell = m_cells.cellSize();
        for (std::size_t r = r0; r <= r1; ++r) {
            // Where the segment is within the band of row r.
            double top = std::max(y0, static_cast<double>(r) * cell);
            double bottom = std::min(y1, static_cast<double>(r + 1) * cell);
            double xa = x0, xb = x1;
            if (y1 > y0) {
                xa = x0 + (x1 - x0) * (top - y0) / (y1 - y0);
                xb = x0 + (x1 - x0) * (bottom - y0) / (y1 - y0);
            }
            std::size_t c0 = m_cells.column(std::min(xa, xb)),
                        c1 = m_cells.column(std::max(xa, xb));
            for (std::size_t c = c0; c <= c1; ++c) {
                visit(r * m_cells.columns() + c);
            }
        }
    }

    static bool segmentMeetsBox(double x0, double y0, double x1, double y1, const Box& b) {
        // Liang and Barsky's clipping: the part of the segment inside the box is not empty.
        double t0 = 0, t1 = 1;
        double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - b.x0, b.x1 - x0, y0 - b.y0, b.y1 - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) {
                    return false;
                }
                continue;
            }
            double t = q[i] / p[i];
            if (p[i] < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            if (t0 > t1) {
                return false;
            }
        }
        return true;
    }

    const NodeCells& m_cells;
    bool m_isUsed = false;
    std::vector<std::uint32_t> m_begin;
    std::vector<std::uint32_t> m_edges;
};

struct Candidate {
    std::string text;
    double halfWidth;
    double halfHeight;
};

} // namespace

std::int64_t smallestSquaredDistance(const Drawing& d) {
    std::size_t n = d.x.size();
    if (n < 2) {
        return 0;
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return d.x[a] != d.x[b] ? d.x[a] < d.x[b] : d.y[a] < d.y[b];
    });
    std::int64_t best = INT64_MAX;
    // The nodes within sqrt(best) to the left of the sweep, by y.
    std::set<std::pair<std::int64_t, std::uint32_t>> window;
    std::size_t left = 0;
    for (std::uint32_t i : order) {
        auto limit = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(best))));
        while (left < n && d.x[i] - d.x[order[left]] > limit) {
            window.erase({d.y[order[left]], order[left]});
            ++left;
        }
        for (auto it = window.lower_bound({d.y[i] - limit, 0});
             it != window.end() && it->first <= d.y[i] + limit; ++it) {
            std::int64_t dx = d.x[i] - d.x[it->second];
            std::int64_t dy = d.y[i] - it->first;
            best = std::min(best, dx * dx + dy * dy);
        }
        if (best == 0) {
            return 0;
        }
        window.insert({d.y[i], i});
    }
    return best;
}

std::string displayText(std::string_view s, std::size_t maxCodePoints) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        std::size_t bad = findBadNameByte(s);
        out.append(s.substr(0, bad));
        if (bad == std::string_view::npos) {
            break;
        }
        out += "\xEF\xBF\xBD";
        s.remove_prefix(bad + 1);
    }
    if (maxCodePoints != SIZE_MAX && codePoints(out) > maxCodePoints) {
        std::size_t kept = 0, at = 0;
        while (at < out.size()) {
            if ((static_cast<unsigned char>(out[at]) & 0xC0) != 0x80 &&
                kept++ == maxCodePoints - 1) {
                break;
            }
            ++at;
        }
        out.resize(at);
        out += "\xE2\x80\xA6";
    }
    return out;
}

std::string nodeTooltip(const InputGraph& g, std::uint32_t n) {
    std::string_view name = g.nameOf(n), label = g.labelOf(n);
    if (label == name) {
        return displayText(name);
    }
    return displayText(label) + " (" + displayText(name) + ")";
}

std::string edgeTooltip(const InputGraph& g, std::size_t e) {
    auto [u, v] = g.edges[e];
    return displayText(g.labelOf(u), LABEL_CODE_POINTS) +
           (g.isDirected ? " \xE2\x86\x92 " : " \xE2\x80\x93 ") +
           displayText(g.labelOf(v), LABEL_CODE_POINTS);
}

Arrow arrowOf(const Scene& scene, double x0, double y0, double x1, double y1, double r) {
    double dx = x1 - x0, dy = y1 - y0;
    double len = std::hypot(dx, dy);
    if (len <= r) {
        return {x1, y1, x1, y1, x1, y1, x1, y1};
    }
    double ux = dx / len, uy = dy / len;
    double tipX = x1 - ux * r, tipY = y1 - uy * r;
    // A short edge gets a smaller head, so that the head never reaches past its source.
    double length = std::min(scene.arrowLength, 0.6 * (len - r));
    double half = scene.arrowHalfWidth * length / scene.arrowLength;
    double baseX = tipX - ux * length, baseY = tipY - uy * length;
    return {tipX,  tipY, baseX - uy * half, baseY + ux * half, baseX + uy * half, baseY - ux * half,
            baseX, baseY};
}

Scene makeScene(const Drawing& d, Medium m) {
    const PictureSettings& s = d.picture;
    const InputGraph& g = d.graph;
    const std::size_t n = g.nodeCount();
    Scene sc;
    sc.pixel = m == Medium::PDF ? 0.75 : (m == Medium::PNG ? s.dpi / 96.0 : 1.0);
    const double px = sc.pixel;
    sc.isMarked.assign(n, false);
    for (std::uint32_t v : s.marked) {
        if (v < n) {
            sc.isMarked[v] = true;
        }
    }
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (n > 0) {
        auto [lx, hx] = std::minmax_element(d.x.begin(), d.x.end());
        auto [ly, hy] = std::minmax_element(d.y.begin(), d.y.end());
        minX = *lx, maxX = *hx, minY = *ly, maxY = *hy;
    }
    sc.minX = minX;
    sc.maxY = maxY;
    const auto spanX = static_cast<double>(maxX - minX);
    const auto spanY = static_cast<double>(maxY - minY);
    const double span = std::max(spanX, spanY);
    const double gap = std::max(1.0, std::sqrt(static_cast<double>(smallestSquaredDistance(d))));
    const double margin = MARGIN * px;
    sc.fontSize = FONT * px;
    const double captionBand = s.caption.empty() ? 0.0 : 2.0 * sc.fontSize;
    const bool isFixed = s.width > 0 && s.height > 0;
    const auto fixedW = static_cast<double>(s.width);
    const auto fixedH = static_cast<double>(s.height);

    double scale = s.nodeGap * px / gap;
    if (span > 0) {
        scale = std::clamp(scale, MIN_SIDE * px / span, MAX_SIDE * px / span);
        if (isFixed) {
            scale = std::min(spanX > 0 ? (fixedW - 2 * margin) / spanX : INFINITY,
                             spanY > 0 ? (fixedH - 2 * margin - captionBand) / spanY : INFINITY);
            scale = std::max(scale, 1e-9);
        }
    }

    std::vector<Candidate> candidates;
    if (s.labels != LabelMode::NONE) {
        candidates.resize(n);
        for (std::uint32_t v = 0; v < n; ++v) {
            Candidate& c = candidates[v];
            c.text = displayText(g.labelOf(v), LABEL_CODE_POINTS);
            c.halfWidth = 0.5 * sc.fontSize * emsOf(c.text);
            c.halfHeight = 0.6 * sc.fontSize;
        }
    }
    const std::vector<std::pair<double, double>> sides =
        s.labels == LabelMode::NONE ? std::vector<std::pair<double, double>>() : openSides(d);
    // Hubs first: where labels compete for room, the node with most edges gets it.
    std::vector<std::uint32_t> order;
    if (s.labels == LabelMode::AUTO) {
        std::vector<std::uint32_t> degree(n, 0);
        for (auto [u, v] : g.edges) {
            ++degree[u];
            ++degree[v];
        }
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return degree[a] > degree[b]; });
    }

    std::vector<double> xs(n), ys(n);
    Box bounds{};
    // A fixed size is met by shrinking until the labels fit too; two rounds are almost always
    // enough, the third takes what it gets.
    for (int round = 0; round < 3; ++round) {
        sc.scale = scale;
        const double gapHere = gap * scale;
        sc.edgeWidth = std::clamp(gapHere / 10.0, MIN_EDGE * px, MAX_EDGE * px);
        sc.dotRadius = std::clamp(gapHere / 3.0 - sc.edgeWidth / 2.0, 0.0, MAX_DOT * px);
        sc.markRadius = std::max(1.6 * sc.dotRadius, 3.0 * px);
        sc.arrowLength = std::clamp(0.5 * gapHere, 2.0 * px, MAX_ARROW * px);
        sc.arrowHalfWidth = 0.38 * sc.arrowLength;
        for (std::size_t v = 0; v < n; ++v) {
            xs[v] = static_cast<double>(d.x[v] - minX) * scale;
            ys[v] = static_cast<double>(maxY - d.y[v]) * scale;
        }
        double extra = n > 0 ? std::max(sc.markRadius, sc.dotRadius) : 0.0;
        bounds = {-extra, -extra, spanX * scale + extra, spanY * scale + extra};
        sc.labels.clear();
        if (s.labels != LabelMode::NONE) {
            auto boxAt = [&](std::uint32_t v, double ux, double uy) {
                const Candidate& c = candidates[v];
                // The box's side or corner that faces the node sits just past the dot in the
                // direction (ux, uy): the direction stretched onto the unit square says how far
                // the box's centre lies beyond that point.
                double t = sc.radiusOf(v) + 2.0 * px;
                double stretch = 1.0 / std::max(std::fabs(ux), std::fabs(uy));
                double cx = xs[v] + ux * t + ux * stretch * c.halfWidth;
                double cy = ys[v] + uy * t + uy * stretch * c.halfHeight;
                return Box{cx - c.halfWidth, cy - c.halfHeight, cx + c.halfWidth,
                           cy + c.halfHeight};
            };
            auto boxOf = [&](std::uint32_t v) { return boxAt(v, sides[v].first, sides[v].second); };
            if (s.labels == LabelMode::ALL) {
                for (std::uint32_t v = 0; v < n; ++v) {
                    Box b = boxOf(v);
                    sc.labels.push_back(
                        {v, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, candidates[v].text});
                }
            } else {
                double cell = 1.25 * sc.fontSize;
                NodeCells cells(xs, ys, spanX * scale, spanY * scale, cell);
                std::unordered_map<std::size_t, std::vector<Box>> taken;
                auto labelCellsOf = [&](const Box& b, auto visit) {
                    for (std::size_t r = cells.row(b.y0); r <= cells.row(b.y1); ++r) {
                        for (std::size_t c = cells.column(b.x0); c <= cells.column(b.x1); ++c) {
                            if (visit(r * cells.columns() + c)) {
                                return true;
                            }
                        }
                    }
                    return false;
                };
                EdgeCells edgeCells(d, xs, ys, cells, EDGE_CELL_BUDGET);
                double clearance = sc.dotRadius + 1.0 * px;
                auto fits = [&](std::uint32_t v, const Box& b) {
                    Box wide{b.x0 - clearance, b.y0 - clearance, b.x1 + clearance,
                             b.y1 + clearance};
                    bool isCovering = cells.any(wide, [&](std::uint32_t w) {
                        return w != v && xs[w] > wide.x0 && xs[w] < wide.x1 && ys[w] > wide.y0 &&
                               ys[w] < wide.y1;
                    });
                    return !isCovering && !edgeCells.crosses(b, d, xs, ys) &&
                           !labelCellsOf(b, [&](std::size_t k) {
                               auto it = taken.find(k);
                               return it != taken.end() &&
                                      std::any_of(it->second.begin(), it->second.end(),
                                                  [&](const Box& o) { return o.overlaps(b); });
                           });
                };
                for (std::uint32_t v : order) {
                    if (candidates[v].text.empty()) {
                        continue;
                    }
                    // The open side first, then the eight directions of the compass.
                    std::optional<Box> placed;
                    Box b = boxOf(v);
                    if (fits(v, b)) {
                        placed = b;
                    }
                    for (std::size_t i = 0; i < 8 && !placed; ++i) {
                        b = boxAt(v, COMPASS[i][0], COMPASS[i][1]);
                        if (fits(v, b)) {
                            placed = b;
                        }
                    }
                    if (!placed) {
                        continue;
                    }
                    labelCellsOf(*placed, [&](std::size_t k) {
                        taken[k].push_back(*placed);
                        return false;
                    });
                    sc.labels.push_back({v, (placed->x0 + placed->x1) / 2,
                                         (placed->y0 + placed->y1) / 2, candidates[v].text});
                }
            }
            for (const SceneLabel& l : sc.labels) {
                const Candidate& c = candidates[l.node];
                Box b{l.x - c.halfWidth, l.y - c.halfHeight, l.x + c.halfWidth, l.y + c.halfHeight};
                bounds = {std::min(bounds.x0, b.x0), std::min(bounds.y0, b.y0),
                          std::max(bounds.x1, b.x1), std::max(bounds.y1, b.y1)};
            }
        }
        if (!isFixed || span == 0) {
            break;
        }
        double fit = std::min((fixedW - 2 * margin) / (bounds.x1 - bounds.x0),
                              (fixedH - 2 * margin - captionBand) / (bounds.y1 - bounds.y0));
        if (fit >= 1.0) {
            break;
        }
        // Labels keep their size while the drawing shrinks, so aim a little lower.
        scale *= std::max(0.05, fit * 0.97);
    }

    const double boundsW = bounds.x1 - bounds.x0, boundsH = bounds.y1 - bounds.y0;
    if (isFixed) {
        sc.width = fixedW;
        sc.height = fixedH;
        sc.originX = (fixedW - boundsW) / 2 - bounds.x0;
        sc.originY = captionBand + (fixedH - captionBand - boundsH) / 2 - bounds.y0;
    } else {
        sc.width = boundsW + 2 * margin;
        sc.height = boundsH + 2 * margin + captionBand;
        sc.originX = margin - bounds.x0;
        sc.originY = margin + captionBand - bounds.y0;
    }
    if (!s.caption.empty() && !isFixed) {
        sc.width = std::max(sc.width, 2 * margin + sc.fontSize * emsOf(s.caption));
    }
    sc.captionY = margin + sc.fontSize;
    for (SceneLabel& l : sc.labels) {
        l.x += sc.originX;
        l.y += sc.originY;
    }
    return sc;
}

} // namespace svl::cli
