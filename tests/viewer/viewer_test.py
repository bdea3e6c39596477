#!/usr/bin/env python3
"""The tool's HTML page, opened in headless Chromium and used as a person would.

    viewer_test.py CASE --tool sorvel-layout --fixtures viewer_fixture_pages --examples DIR

CASE is Example, HostileNames, EdgeCases or LabelsMakeRoom. Each page is checked with the 2D
canvas and with WebGL (forced, so that it runs on SwiftShader where there is no GPU): it loads
without a console error, dialog or network request, and counts, search, hover, clicks, zoom and
pan do what they should. Exit 0 passed, 1 failed, 77 Chromium missing or not starting (skipped).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserUnavailable, png_pixels  # noqa: E402

SKIP = 77
V = "window.sorvelViewer"
# The names of tests/viewer/HostileGraph.h as JavaScript sees them: the stray byte 0xFF
# becomes U+FFFD, node 0 and node 7 carry labels.
HOSTILE_NAMES = [
    "</script><script>alert(1)</script>",
    "\"]; x -> y [",
    "<img src=x onerror=alert(2)>",
    "<!--<script>",
    "&amp; &lt;b&gt;",
    "\u2028line\u2029sep",
    "bad\ufffdbyte",
    "\U0001d50a\U0001f600",
    "back\\slash \"quote\"",
    "ctl\x01char",
    "",
    "\u00dcn\u00efc\u00f8d\u00e9",
]
HOSTILE_LABELS = {0: "<b>bold</b>", 7: "label \U0001d50a"}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def js(value):
    """A Python string or number as a JavaScript literal."""
    import json
    return json.dumps(value)


class Session:
    def __init__(self, browser, folder):
        self.browser = browser
        self.folder = folder

    def open(self, page_file, renderer, extra=""):
        url = "file://" + os.path.join(self.folder, page_file) + "#renderer=" + renderer + extra
        page = self.browser.open(url)
        page.label = "%s (%s)" % (page_file, renderer)
        try:
            page.wait_for("document.documentElement?.dataset.svlReady === '1'", timeout=60,
                          give_up=lambda: "; ".join(page.problems()))
        except Exception as e:
            raise Failure("%s never got ready: %s" % (page.label, e))
        self.settle(page)
        return page

    @staticmethod
    def settle(page):
        """Waits until no flight runs and the view has been drawn at rest."""
        page.evaluate("new Promise((r) => requestAnimationFrame(r))")
        page.wait_for("%s.isAtRest()" % V, timeout=20, interval=0.02)


def assert_clean(page):
    problems = page.problems()
    check(not problems, "%s: %s" % (page.label, "; ".join(problems)))


def assert_drawn(page, want_edges=True):
    width, height, rows = png_pixels(page.screenshot(scale=0.5))
    pixels = [p for row in rows for p in row]
    inked = [p for p in pixels if min(p) < 235]
    # Dots are blue, or orange when selected; edges grey.
    dots = [p for p in inked if max(p) - min(p) > 60]
    grey = [p for p in inked if max(p) - min(p) < 30]
    check(len(inked) > 0.002 * len(pixels), "%s: the screenshot is blank" % page.label)
    check(dots, "%s: no node dot on the screenshot" % page.label)
    check(not want_edges or grey, "%s: no edge on the screenshot" % page.label)
    return pixels


def search_by_typing(page, query):
    box = page.evaluate("document.getElementById('svl-search').getBoundingClientRect().toJSON()")
    page.click(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)
    page.evaluate("document.getElementById('svl-search').value = ''")
    page.type_text(query)
    page.wait_for("!document.getElementById('svl-results').hidden", timeout=10)
    first = page.evaluate("document.querySelector('#svl-results li')?.firstChild?.textContent")
    page.key("Enter", key_code=13)
    Session.settle(page)
    return first


def node_panel_title(page):
    return page.evaluate("document.querySelector('#svl-node b')?.textContent")


def assert_centred(page, node):
    x, y = page.evaluate("%s.screenOf(%d)" % (V, node))
    w, h = page.evaluate("[innerWidth, innerHeight]")
    check(abs(x - w / 2) < 2 and abs(y - h / 2) < 2,
          "%s: node %d is at (%.1f, %.1f), not at the centre" % (page.label, node, x, y))


def hover(page, node):
    x, y = page.evaluate("%s.screenOf(%d)" % (V, node))
    page.mouse("mouseMoved", x + 1, y - 1)
    page.evaluate("new Promise((r) => requestAnimationFrame(r))")
    return page.evaluate("%s.tooltip()" % V)


def edge_list_counts(path):
    names, edges = set(), 0
    for line in open(path, encoding="utf-8"):
        tokens = line.split("#")[0].split("%")[0].split()
        names.update(tokens[:2])
        edges += len(tokens) >= 2
    return len(names), edges


def run_tool(args, tool, stdin=""):
    result = subprocess.run([tool] + args, input=stdin.encode(), capture_output=True, timeout=120)
    check(result.returncode == 0, "sorvel-layout %s: exit %d: %s"
          % (" ".join(args), result.returncode, result.stderr.decode(errors="replace")))


def case_example(s, opts):
    source = os.path.join(opts.examples, "example.edges")
    run_tool([source, "-o", os.path.join(s.folder, "example.html")], opts.tool)
    nodes, edges = edge_list_counts(source)
    for renderer in ("canvas", "webgl"):
        page = s.open("example.html", renderer)
        check(page.evaluate("[%s.nodes, %s.edges]" % (V, V)) == [nodes, edges],
              "%s: counts are not %d nodes and %d edges" % (page.label, nodes, edges))
        bar = page.evaluate("document.getElementById('svl-info').textContent")
        check("%d nodes · %d edges" % (nodes, edges) in bar, "%s: the bar says %r" % (page.label, bar))
        used = page.evaluate("%s.renderer" % V)
        check(used == renderer or (renderer == "webgl" and used == "canvas"),
              "%s: drew with %s" % (page.label, used))
        fitted = page.evaluate("%s.view()" % V)
        before = assert_drawn(page)
        check(len(page.evaluate("%s.decorations().labels" % V)) > nodes // 2,
              "%s: a 30-node drawing at full size shows few labels" % page.label)

        town = page.evaluate("%s.find('Town_Hall')" % V)
        check(town >= 0, "%s: find() misses Town_Hall" % page.label)
        check(search_by_typing(page, "town_h") == "Town_Hall",
              "%s: the first search result for 'town_h' is not Town_Hall" % page.label)
        check(page.evaluate("%s.selected()" % V) == town, "%s: Enter did not select" % page.label)
        assert_centred(page, town)
        check(node_panel_title(page) == "Town_Hall", "%s: the node panel names another node"
              % page.label)
        neighbours = page.evaluate("document.querySelectorAll('#svl-node a').length")
        check(neighbours == page.evaluate("%s.degreeOf(%d)" % (V, town)),
              "%s: the panel lists %d neighbours" % (page.label, neighbours))

        # The whole drawing again: centred on Town_Hall at full size, Market may lie off
        # screen, depending on where the layout put the two.
        page.evaluate("%s.setView(%r, %r, %r)" % (V, fitted["cx"], fitted["cy"], fitted["scale"]))
        s.settle(page)
        market = page.evaluate("%s.find('Market')" % V)
        tip = hover(page, market)
        check(tip and tip.startswith("Market\n"), "%s: hovering Market shows %r" % (page.label, tip))
        x, y = page.evaluate("%s.screenOf(%d)" % (V, market))
        page.click(x, y)
        s.settle(page)
        check(page.evaluate("%s.selected()" % V) == market, "%s: a click did not select Market"
              % page.label)

        w, h = page.evaluate("[innerWidth, innerHeight]")
        scale = page.evaluate("%s.view().scale" % V)
        page.mouse("mouseWheel", w / 2, h / 2, deltaX=0, deltaY=-400)
        s.settle(page)
        zoomed = page.evaluate("%s.view().scale" % V)
        check(zoomed > scale * 1.5, "%s: the wheel zoomed from %g to %g" % (page.label, scale, zoomed))
        check(assert_drawn(page) != before, "%s: zooming did not change the picture" % page.label)

        centre = page.evaluate("%s.view()" % V)
        page.mouse("mousePressed", 300, 300, button="left", buttons=1, clickCount=1)
        page.mouse("mouseMoved", 360, 340, button="left", buttons=1)
        page.mouse("mouseReleased", 360, 340, button="left", buttons=0, clickCount=1)
        s.settle(page)
        moved = page.evaluate("%s.view()" % V)
        check(abs((centre["cx"] - moved["cx"]) * zoomed - 60) < 1 and
              abs((moved["cy"] - centre["cy"]) * zoomed - 40) < 1,
              "%s: dragging by (60, 40) moved the view from %r to %r" % (page.label, centre, moved))

        # Two fingers moving apart to twice their distance zoom in twice, about their midpoint.
        before_pinch = page.evaluate("%s.view()" % V)
        for kind, spread in [("touchStart", 100)] + [("touchMove", 100 + 20 * k) for k in range(1, 6)]:
            page.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
                {"x": 500 - spread, "y": 300, "id": 0}, {"x": 500 + spread, "y": 300, "id": 1}]})
        page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        s.settle(page)
        pinched = page.evaluate("%s.view()" % V)
        check(abs(pinched["scale"] / before_pinch["scale"] - 2) < 0.01,
              "%s: a pinch to twice the spread zoomed from %r to %r" % (page.label, before_pinch,
                                                                        pinched))

        page.click(*[page.evaluate("document.getElementById('svl-fit').getBoundingClientRect()."
                                   + k) + 4 for k in ("x", "y")])
        s.settle(page)
        check(page.evaluate("%s.view()" % V) == fitted, "%s: Fit does not bring back the first view"
              % page.label)
        assert_clean(page)

    page = s.open("example.html", "canvas", "&node=Citadel")
    citadel = page.evaluate("%s.find('Citadel')" % V)
    check(page.evaluate("%s.selected()" % V) == citadel, "#node=Citadel does not select it")
    assert_centred(page, citadel)
    assert_clean(page)


def case_hostile_names(s, opts):
    subprocess.run([opts.fixtures, s.folder], check=True, timeout=60)
    for renderer in ("canvas", "webgl"):
        page = s.open("hostile.html", renderer)
        # Markup smuggled in by a name would add elements, run a script or open a dialog.
        check(page.evaluate("document.title") == "</title><script>alert(3)</script>",
              "%s: the title is %r" % (page.label, page.evaluate("document.title")))
        check(page.evaluate("[document.scripts.length, document.images.length]") == [8, 0],
              "%s: the names added elements to the page" % page.label)
        check(page.evaluate("[%s.nodes, %s.edges, %s.isDirected]" % (V, V, V)) ==
              [len(HOSTILE_NAMES), 2 * (len(HOSTILE_NAMES) - 1), True],
              "%s: wrong counts" % page.label)
        for i, name in enumerate(HOSTILE_NAMES):
            check(page.evaluate("%s.nameOf(%d)" % (V, i)) == name,
                  "%s: node %d is named %r" % (page.label, i, page.evaluate("%s.nameOf(%d)" % (V, i))))
            label = HOSTILE_LABELS.get(i, name)
            check(page.evaluate("%s.labelOf(%d)" % (V, i)) == label,
                  "%s: node %d's label is not %r" % (page.label, i, label))
            if name:
                check(page.evaluate("%s.find(%s)" % (V, js(name))) == i,
                      "%s: find(%r) misses node %d" % (page.label, name, i))
        first = search_by_typing(page, HOSTILE_NAMES[0])
        check(first == HOSTILE_LABELS[0], "%s: the first result reads %r" % (page.label, first))
        check(page.evaluate("%s.selected()" % V) == 0, "%s: the search did not select node 0"
              % page.label)
        check(node_panel_title(page) == HOSTILE_LABELS[0] and
              page.evaluate("document.querySelector('#svl-node b').children.length") == 0,
              "%s: the node panel does not show the label as text" % page.label)
        search_by_typing(page, HOSTILE_NAMES[1])
        check(page.evaluate("%s.selected()" % V) == 1, "%s: the search misses %r"
              % (page.label, HOSTILE_NAMES[1]))
        page.evaluate("%s.setView(0, 0, 2)" % V)
        s.settle(page)
        tip = hover(page, 2)
        check(tip and tip.startswith(HOSTILE_NAMES[2]), "%s: hovering node 2 shows %r"
              % (page.label, tip))
        check(page.evaluate("%s.decorations().arrows" % V) >= len(HOSTILE_NAMES) - 1,
              "%s: a directed wheel at this size has arrowheads on its spokes" % page.label)
        assert_drawn(page)
        page.browser.pump(0.3)
        assert_clean(page)


def case_edge_cases(s, opts):
    cases = [("empty", "", 0, 0), ("single", "solo\n", 1, 0), ("edge", "a b\n", 2, 1),
             ("path", "".join("p%d p%d\n" % (i, i + 1) for i in range(50)), 51, 50)]
    for name, text, nodes, edges in cases:
        run_tool(["-T", "html", "-o", os.path.join(s.folder, name + ".htm")], opts.tool, text)
        for renderer in ("canvas", "webgl"):
            page = s.open(name + ".htm", renderer)
            check(page.evaluate("[%s.nodes, %s.edges]" % (V, V)) == [nodes, edges],
                  "%s: wrong counts" % page.label)
            search_by_typing(page, "no such node")
            check(page.evaluate("document.querySelector('#svl-results li').textContent") ==
                  "no node matches", "%s: a failed search says nothing" % page.label)
            w, h = page.evaluate("[innerWidth, innerHeight]")
            page.mouse("mouseWheel", w / 2, h / 2, deltaX=0, deltaY=-400)
            page.click(w / 2, h / 2)
            s.settle(page)
            if nodes:
                assert_drawn(page, want_edges=edges > 0)
            assert_clean(page)


def case_labels_make_room(s, opts):
    side = 100
    edges = []
    for r in range(side):
        for c in range(side):
            if c + 1 < side:
                edges.append("g%d_%d g%d_%d" % (r, c, r, c + 1))
            if r + 1 < side:
                edges.append("g%d_%d g%d_%d" % (r, c, r + 1, c))
    run_tool(["-T", "html", "-o", os.path.join(s.folder, "grid.html")], opts.tool,
             "\n".join(edges) + "\n")
    for renderer in ("canvas", "webgl"):
        page = s.open("grid.html", renderer)
        check(page.evaluate("%s.nodes" % V) == side * side, "%s: wrong count" % page.label)
        fitted = page.evaluate("%s.decorations().labels" % V)
        check(len(fitted) < side * side // 10, "%s: %d labels crowd the fitted view"
              % (page.label, len(fitted)))
        target = page.evaluate("%s.find('g50_50')" % V)
        search_by_typing(page, "g50_50")
        check(page.evaluate("%s.selected()" % V) == target, "%s: search missed g50_50" % page.label)
        close = page.evaluate("%s.decorations().labels" % V)
        check(len(close) > len(fitted) and any(box[0] == target for box in close),
              "%s: zooming in showed %d labels, not more than %d" % (page.label, len(close),
                                                                     len(fitted)))
        for k, a in enumerate(close):
            for b in close[k + 1:]:
                check(a[3] <= b[1] or b[3] <= a[1] or a[4] <= b[2] or b[4] <= a[2],
                      "%s: labels of nodes %d and %d overlap" % (page.label, a[0], b[0]))
        tip = hover(page, target)
        check(tip and tip.startswith("g50_50\n"), "%s: hover shows %r" % (page.label, tip))
        assert_drawn(page)
        assert_clean(page)


CASES = {"Example": case_example, "HostileNames": case_hostile_names,
         "EdgeCases": case_edge_cases, "LabelsMakeRoom": case_labels_make_room}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    ap.add_argument("--tool", required=True)
    ap.add_argument("--fixtures", required=True)
    ap.add_argument("--examples", required=True)
    opts = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="svl-viewer-")
    started = time.monotonic()
    try:
        try:
            browser = Browser(timeout=60)
        except BrowserUnavailable as e:
            print("SKIP: %s" % e)
            return SKIP
        with browser:
            CASES[opts.case](Session(browser, folder), opts)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%s passed in %.1f s" % (opts.case, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
