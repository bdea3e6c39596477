// A Kuratowski subdivision by deletion and contraction, on a graph kept reduced in between.
//
// A minimal non-planar graph (removing any edge leaves it planar) is a subdivision of K5 or
// K3,3 (Kuratowski). Deleting blocks of edges while the rest stays non-planar, halving the block
// size after each pass, finds one with the linear left-right test as the oracle; on its own this
// costs about k * m for a witness of k edges, since every block that holds a witness edge is
// tested again at every level. Four things bring that down:
// - Narrowing: the first test, where it fails, names the edges it had taken in by then, and the
//   search starts from those when they prove non-planar (see narrow()); on most graphs that is
//   a small part of the input around the first conflict.
// - Reduction, which keeps planarity as it is: nodes of degree one are peeled off with their
//   edge, and a node of degree two is suppressed, its two edges joined into one link standing for
//   the path through it (a link closing on itself is a cycle hanging at one node and goes). After
//   every kept step the rest is reduced again, so the oracle sees minimum degree three, and a
//   long path of the witness costs one link instead of one test per edge at every level.
// - Contraction: a block whose deletion makes the graph planar is contracted instead when that
//   keeps it non-planar (planar graphs are closed under minors, so the contracted graph's
//   non-planarity is the input's). On a grid, where a witness runs through long stretches of
//   nodes of degree three, this shrinks the graph where deletion cannot. Contraction is tried
//   until it fails twice in a row within a pass: on dense graphs it seldom succeeds.
// - The lift: the links left, together with every link contracted on the way (a forest), are a
//   subgraph of the input whose contraction is the non-planar graph found, hence non-planar;
//   reduced, it is about as small as the witness, and deletion alone then finishes on it.
// Links remember the input edges they stand for as a tree of joins, unfolded with a stack.
//
// Cost: each test, contraction and reduction is linear in the links left; in the graphs measured
// the links left shrink geometrically from level to level, so the whole search costs a small
// multiple of one test. There is no bound below k * m in general: a witness whose links are
// spread over every block of every level keeps every level at full size.

#include "planarity/Kuratowski.h"

#include <sorvel/Assert.h>

#include <algorithm>
#include <numeric>

#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

namespace {

using u32 = std::uint32_t;

/// A path of input edges between two nodes; `piece` names the edges (see Search::join).
struct Link {
    u32 a, b, piece;
};

class Search {
public:
    Search(u32 nodeCount, u32 edgeCount, bool mayContract)
        : m_edgeCount(edgeCount), m_mayContract(mayContract), m_stamp(nodeCount, 0),
          m_local(nodeCount, 0) {}

    bool run(std::vector<Link>& links, std::vector<u32>& witness);
    /// The input edges the links and every contracted link stand for.
    void unfoldWithContracted(const std::vector<Link>& links, std::vector<u32>& edges) const;
    bool hasContracted() const { return !m_contracted.empty(); }

private:
    void beginRound() {
        if (++m_round == 0) {
            std::fill(m_stamp.begin(), m_stamp.end(), 0);
            m_round = 1;
        }
        m_used = 0;
    }
    // Numbers the nodes met in one round 0, 1, ..., so that the arrays of a round are as long
    // as the links left, not as the input.
    u32 local(u32 v) {
        if (m_stamp[v] != m_round) {
            m_stamp[v] = m_round;
            m_local[v] = m_used++;
            if (m_original.size() < m_used) {
                m_original.resize(m_used);
            }
            m_original[m_used - 1] = v;
        }
        return m_local[v];
    }
    bool isPlanar(const std::vector<Link>& links, IdArray* taken = nullptr);
    bool narrow(std::vector<Link>& links);
    /// With `justTested`, the last isPlanar call was on exactly these links.
    std::size_t reduce(std::vector<Link>& links, std::size_t mark, bool justTested);
    u32 resolve(u32 e);
    // Pieces below m_edgeCount are input edges; piece m_edgeCount + i is m_joins[i]'s two.
    u32 join(u32 p, u32 q) {
        m_joins.emplace_back(p, q);
        return m_edgeCount + static_cast<u32>(m_joins.size() - 1);
    }
    void unfold(const std::vector<Link>& links, std::vector<u32>& witness) const;
    void unfoldPiece(u32 piece, std::vector<u32>& edges) const;
    std::size_t contract(const std::vector<Link>& links, std::size_t start, std::size_t len,
                         std::vector<Link>& trial);
    u32 root(u32 v) {
        while (m_parent[v] != v) {
            m_parent[v] = m_parent[m_parent[v]];
            v = m_parent[v];
        }
        return v;
    }

    u32 m_edgeCount;
    bool m_mayContract;

    // Pieces of the links contracted so far: together they form a forest.
    std::vector<u32> m_contracted;
    std::vector<u32> m_parent, m_original;
    std::vector<std::pair<u32, u32>> m_joins;
    std::vector<u32> m_stamp, m_local;
    u32 m_round = 0, m_used = 0;
    Adjacency m_adjacency;
    IdArray m_cursor;
    std::vector<u32> m_degree, m_slotStart, m_slots, m_forward, m_queue;
    std::vector<char> m_alive;
};

bool Search::isPlanar(const std::vector<Link>& links, IdArray* taken) {
    beginRound();
    for (const Link& l : links) {
        local(l.a);
        local(l.b);
    }
    Adjacency& g = m_adjacency;
    g.nodeCount = m_used;
    g.first.assign(std::size_t{m_used} + 1, 0);
    for (const Link& l : links) {
        ++g.first[m_local[l.a] + 1];
        ++g.first[m_local[l.b] + 1];
    }
    std::partial_sum(g.first.begin(), g.first.end(), g.first.begin());
    m_cursor.assign(g.first.begin(), g.first.end() - 1);
    g.ends.resize(2 * links.size());
    g.endNode.resize(2 * links.size());
    g.opposite.resize(2 * links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const u32 a = m_local[links[i].a], b = m_local[links[i].b];
        const u32 x = static_cast<u32>(2 * i);
        g.endNode[x] = a;
        g.endNode[x + 1] = b;
        g.opposite[m_cursor[a]] = b;
        g.ends[m_cursor[a]++] = x;
        g.opposite[m_cursor[b]] = a;
        g.ends[m_cursor[b]++] = x + 1;
    }
    return taken != nullptr ? planarity::isPlanar(g, *taken) : planarity::isPlanar(g);
}

// A failing test names the links it had taken in, usually a non-planar part far smaller than
// the whole: the search goes on from that part, and from the part its own test names, while
// that keeps shrinking. Each step is checked, so a part that proves planar is not taken.
// Returns whether the links are planar.
bool Search::narrow(std::vector<Link>& links) {
    IdArray taken;
    std::vector<Link> part;
    if (isPlanar(links, &taken)) {
        return true;
    }
    // A part that keeps most of the links saves less than its test costs.
    while (!taken.empty() && taken.size() < links.size() - links.size() / 8) {
        part.clear();
        for (u32 x : taken) {
            part.push_back(links[x >> 1]);
        }
        if (isPlanar(part, &taken)) {
            break;
        }
        links.swap(part);
    }
    return false;
}

u32 Search::resolve(u32 e) {
    while (m_forward[e] != e) {
        m_forward[e] = m_forward[m_forward[e]];
        e = m_forward[e];
    }
    return e;
}

// Peels nodes of degree one and suppresses nodes of degree two until every node left has
// degree three or more; keeps the order of the links left. Returns how many of the first `mark`
// links are left. A link joined with another keeps its place, and the slots that named the other
// are forwarded to it, so the incidence arrays built once stay valid: a slot at node x always
// resolves to a dead link or to a live one with an end at x.
std::size_t Search::reduce(std::vector<Link>& links, std::size_t mark, bool justTested) {
    const std::size_t m = links.size();
    m_alive.assign(m, 1);
    if (justTested) {
        // The oracle's arrays hold these links under this round's numbers, loops excluded:
        // its ends grouped by node are the incidence lists, read in sequence.
        const Adjacency& g = m_adjacency;
        const u32 n = g.nodeCount;
        m_degree.resize(n);
        for (u32 v = 0; v < n; ++v) {
            m_degree[v] = g.first[v + 1] - g.first[v];
        }
        if (std::none_of(m_degree.begin(), m_degree.end(), [](u32 d) { return d <= 2; })) {
            return mark;
        }
        m_slotStart.assign(g.first.begin(), g.first.end());
        m_slots.resize(g.ends.size());
        for (std::size_t s = 0; s < g.ends.size(); ++s) {
            m_slots[s] = g.ends[s] >> 1;
        }
    } else {
        beginRound();
        for (std::size_t i = 0; i < m; ++i) {
            local(links[i].a);
            local(links[i].b);
            if (links[i].a == links[i].b) {
                m_alive[i] = 0;
            }
        }
        const u32 n = m_used;
        m_degree.assign(n, 0);
        m_slotStart.assign(std::size_t{n} + 1, 0);
        for (std::size_t i = 0; i < m; ++i) {
            if (m_alive[i]) {
                ++m_slotStart[m_local[links[i].a] + 1];
                ++m_slotStart[m_local[links[i].b] + 1];
            }
        }
        std::partial_sum(m_slotStart.begin(), m_slotStart.end(), m_slotStart.begin());
        m_slots.resize(m_slotStart[n]);
        for (std::size_t i = 0; i < m; ++i) {
            if (m_alive[i]) {
                const u32 a = m_local[links[i].a], b = m_local[links[i].b];
                m_slots[m_slotStart[a] + m_degree[a]++] = static_cast<u32>(i);
                m_slots[m_slotStart[b] + m_degree[b]++] = static_cast<u32>(i);
            }
        }
    }
    const u32 n = static_cast<u32>(m_degree.size());
    m_forward.resize(m);
    std::iota(m_forward.begin(), m_forward.end(), 0u);
    m_queue.clear();
    for (u32 v = 0; v < n; ++v) {
        if (m_degree[v] > 0 && m_degree[v] <= 2) {
            m_queue.push_back(v);
        }
    }
    auto across = [&](u32 e, u32 x) { return m_local[links[e].a] == x ? links[e].b : links[e].a; };
    while (!m_queue.empty()) {
        const u32 x = m_queue.back();
        m_queue.pop_back();
        const u32 d = m_degree[x];
        if (d == 0 || d > 2) {
            continue;
        }
        u32 found[2] = {0, 0};
        u32 count = 0;
        for (u32 s = m_slotStart[x]; s < m_slotStart[x + 1] && count < d; ++s) {
            const u32 e = resolve(m_slots[s]);
            if (m_alive[e] && (count == 0 || found[0] != e)) {
                found[count++] = e;
            }
        }
        SVL_ASSERT(count == d);
        m_degree[x] = 0;
        if (d == 1) {
            const u32 y = m_local[across(found[0], x)];
            m_alive[found[0]] = 0;
            if (--m_degree[y] <= 2) {
                m_queue.push_back(y);
            }
            continue;
        }
        const u32 p = found[0], q = found[1];
        const u32 a = across(p, x), b = across(q, x);
        if (a == b) {
            m_alive[p] = m_alive[q] = 0;
            const u32 y = m_local[a];
            m_degree[y] -= 2;
            if (m_degree[y] <= 2) {
                m_queue.push_back(y);
            }
            continue;
        }
        links[p] = {a, b, join(links[p].piece, links[q].piece)};
        m_alive[q] = 0;
        m_forward[q] = p;
    }
    std::size_t kept = 0, keptBeforeMark = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (m_alive[i]) {
            links[kept++] = links[i];
            keptBeforeMark += i < mark ? 1 : 0;
        }
    }
    links.resize(kept);
    return keptBeforeMark;
}

void Search::unfoldPiece(u32 piece, std::vector<u32>& edges) const {
    std::vector<u32> stack{piece};
    while (!stack.empty()) {
        const u32 p = stack.back();
        stack.pop_back();
        if (p < m_edgeCount) {
            edges.push_back(p);
        } else {
            stack.push_back(m_joins[p - m_edgeCount].first);
            stack.push_back(m_joins[p - m_edgeCount].second);
        }
    }
}

void Search::unfold(const std::vector<Link>& links, std::vector<u32>& witness) const {
    for (const Link& l : links) {
        unfoldPiece(l.piece, witness);
    }
    std::sort(witness.begin(), witness.end());
}

void Search::unfoldWithContracted(const std::vector<Link>& links, std::vector<u32>& edges) const {
    for (u32 piece : m_contracted) {
        unfoldPiece(piece, edges);
    }
    unfold(links, edges);
}

// The links with those of [start, start + len) contracted: their ends merge, links that become
// loops go. Returns how many of the first `start` links are left.
std::size_t Search::contract(const std::vector<Link>& links, std::size_t start, std::size_t len,
                             std::vector<Link>& trial) {
    beginRound();
    for (const Link& l : links) {
        local(l.a);
        local(l.b);
    }
    m_parent.resize(m_used);
    std::iota(m_parent.begin(), m_parent.end(), 0u);
    for (std::size_t i = start; i < start + len; ++i) {
        const u32 a = root(m_local[links[i].a]), b = root(m_local[links[i].b]);
        if (a != b) {
            m_parent[a] = b;
            m_contracted.push_back(links[i].piece);
        }
    }
    trial.clear();
    std::size_t before = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i == start) {
            i += len - 1;
            continue;
        }
        const u32 a = m_original[root(m_local[links[i].a])];
        const u32 b = m_original[root(m_local[links[i].b])];
        if (a != b) {
            trial.push_back({a, b, links[i].piece});
            before += i < start ? 1 : 0;
        }
    }
    return before;
}

bool Search::run(std::vector<Link>& links, std::vector<u32>& witness) {
    reduce(links, 0, false);
    if (links.empty()) {
        return true;
    }
    const std::size_t linksBefore = links.size();
    if (narrow(links)) {
        return true;
    }
    if (links.size() < linksBefore) {
        reduce(links, 0, false);
    }
    std::vector<Link> trial;
    std::size_t block = std::max<std::size_t>(1, links.size() / 2);
    std::size_t start = 0;
    for (;; start = 0) {
        unsigned contractMisses = 0;
        while (start < links.size()) {
            // A short rest joins the block before it: trying it alone would cost a test of the
            // whole graph for a handful of links.
            std::size_t len = std::min(block, links.size() - start);
            if (links.size() - start - len < block / 2) {
                len = links.size() - start;
            }
            if (len == links.size()) {
                start += len;
                continue;
            }
            trial.assign(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(start));
            trial.insert(trial.end(), links.begin() + static_cast<std::ptrdiff_t>(start + len),
                         links.end());
            if (!isPlanar(trial)) {
                start = reduce(trial, start, true);
                links.swap(trial);
                continue;
            }
            if (m_mayContract && contractMisses < 2) {
                const std::size_t contractedBefore = m_contracted.size();
                const std::size_t before = contract(links, start, len, trial);
                if (!isPlanar(trial)) {
                    contractMisses = 0;
                    start = reduce(trial, before, true);
                    links.swap(trial);
                    continue;
                }
                m_contracted.resize(contractedBefore);
                ++contractMisses;
            }
            start += len;
        }
        // After a pass with blocks of one, every link left was needed when it was tried, and
        // neither deleting others nor joining it with its neighbours can make it unneeded:
        // subgraphs of planar graphs are planar. (After contractions, the search of the lift
        // below is the one that ends minimal.)
        if (block == 1) {
            break;
        }
        block = std::max<std::size_t>(1, std::min(block / 2, links.size() / 2));
    }
    unfold(links, witness);
    return false;
}

} // namespace

bool findKuratowski(std::uint32_t nodeCount,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges,
                    std::vector<std::uint32_t>& witness) {
    witness.clear();
    std::vector<Link> links;
    links.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        SVL_ASSERT(edges[i].first < nodeCount && edges[i].second < nodeCount);
        links.push_back({edges[i].first, edges[i].second, static_cast<u32>(i)});
    }
    Search search(nodeCount, static_cast<u32>(edges.size()), true);
    if (search.run(links, witness)) {
        return true;
    }
    if (!search.hasContracted()) {
        return false;
    }
    std::vector<u32> lifted;
    search.unfoldWithContracted(links, lifted);
    links.clear();
    for (u32 e : lifted) {
        links.push_back({edges[e].first, edges[e].second, e});
    }
    witness.clear();
    Search clean(nodeCount, static_cast<u32>(edges.size()), false);
    const bool planar = clean.run(links, witness);
    SVL_ASSERT(!planar);
    return planar;
}

} // namespace svl::detail::planarity
