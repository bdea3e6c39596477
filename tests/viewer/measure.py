#!/usr/bin/env python3
"""Opens a page the tool wrote in headless Chromium and reports how it loads and draws.

    tests/viewer/measure.py PAGE.html [--renderer canvas] [--shots DIR]

Prints the page's own timings (from the start of navigation), the time of full frames at the
fitted view and zoomed in (each waited for, GPU included), and the time between frames while
the view flies, and writes screenshots when asked: fitted, zoomed, hovering, after a search.
Not a test: numbers depend on the machine, so they are measured here and reported.
"""
import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page")
    ap.add_argument("--renderer", choices=["auto", "canvas", "webgl"], default="auto")
    ap.add_argument("--shots", help="folder for screenshots")
    ap.add_argument("--search", help="a name to search for (default: the first node's)")
    ap.add_argument("--frames", type=int, default=10)
    args = ap.parse_args()
    url = "file://" + os.path.abspath(args.page)
    if args.renderer != "auto":
        url += "#renderer=" + args.renderer
    size = os.path.getsize(args.page)
    with Browser(timeout=300) as browser:
        t0 = time.monotonic()
        page = browser.open(url)
        page.wait_for("document.documentElement?.dataset.svlReady === '1'", timeout=300,
                      interval=0.02)
        wall = time.monotonic() - t0
        v = "window.sorvelViewer"
        info = page.evaluate("({n: %s.nodes, m: %s.edges, r: %s.renderer, t: %s.timings,"
                             " nav: performance.getEntriesByType('navigation')[0].toJSON()})"
                             % (v, v, v, v))
        t = info["t"]
        print("page: %s, %.1f MB, %d nodes, %d edges, renderer %s"
              % (args.page, size / 1e6, info["n"], info["m"], info["r"]))
        nav = info["nav"]
        print("load: script starts %.0f ms after navigation (DOMContentLoaded %.0f ms), reading "
              "and indexing %.0f ms, first frame %.0f ms, ready %.0f ms; wall clock %.2f s"
              % (t["scriptStart"], nav.get("domContentLoadedEventStart", 0), t["read"],
                 t["firstFrame"], t["ready"], wall))

        def frames(label, moving):
            times, parts = [], []
            for _ in range(args.frames):
                times.append(page.evaluate("%s.timeFrame(%s)" % (v, "true" if moving else "false")))
                parts.append(page.evaluate("%s.lastTimes()" % v))
            split = "" if moving else " (drawing %.1f ms, labels and arrowheads %.1f ms)" % (
                statistics.median(p["draw"] for p in parts),
                statistics.median(p["decorations"] for p in parts))
            print("%s: median %.1f ms, max %.1f ms over %d frames%s"
                  % (label, statistics.median(times), max(times), len(times), split))

        frames("full frame, fitted", False)
        frames("moving frame, fitted", True)
        fitted = page.evaluate("%s.view()" % v)
        page.evaluate("%s.setView(%r, %r, %r)" % (v, fitted["cx"], fitted["cy"],
                                                  fitted["scale"] * 16))
        frames("full frame, zoomed x16", False)
        # Frames as the browser paints them while the view flies back and forth.
        gaps = page.evaluate("""new Promise((done) => {
            const v = window.sorvelViewer, gaps = [], s = v.view();
            let last = performance.now(), k = 0;
            function step(now) {
                gaps.push(now - last); last = now;
                v.setView(s.cx + Math.sin(k / 7) * 40 / s.scale, s.cy, s.scale * (1 + 0.3 * Math.sin(k / 11)));
                if (++k < 60) requestAnimationFrame(step); else done(gaps.slice(2));
            }
            requestAnimationFrame(step);
        })""", timeout=300)
        print("animated pan and zoom: median %.1f ms between frames, max %.1f ms"
              % (statistics.median(gaps), max(gaps)))
        name = args.search or page.evaluate("%s.nameOf(0)" % v)
        hits, ms = page.evaluate("(() => { const t = performance.now(); const h = %s.search(%s, 12);"
                                 " return [h, performance.now() - t]; })()" % (v, json.dumps(name)))
        print("search for %r: %d hits in %.1f ms" % (name, len(hits), ms))
        print("problems:", page.problems() or "none")
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            stem = os.path.join(args.shots, os.path.splitext(os.path.basename(args.page))[0])
            page.evaluate("%s.setView(%r, %r, %r)" % (v, fitted["cx"], fitted["cy"],
                                                      fitted["scale"]))
            time.sleep(0.5)
            open(stem + "-fit.png", "wb").write(page.screenshot())
            node = hits[0] if hits else 0
            box = page.evaluate("document.getElementById('svl-search').getBoundingClientRect()"
                                ".toJSON()")
            page.click(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)
            page.type_text(name)
            time.sleep(0.4)
            page.key("Enter", key_code=13)
            time.sleep(1.2)
            open(stem + "-search.png", "wb").write(page.screenshot())
            x, y = page.evaluate("%s.screenOf(%d)" % (v, node))
            page.mouse("mouseMoved", x + 1, y + 1)
            time.sleep(0.5)
            open(stem + "-hover.png", "wb").write(page.screenshot())
            page.evaluate("%s.setView(%s.view().cx, %s.view().cy, %s.view().scale * 6)"
                          % (v, v, v, v))
            time.sleep(0.6)
            open(stem + "-zoomed.png", "wb").write(page.screenshot())
            print("screenshots: %s-{fit,search,hover,zoomed}.png" % stem)


if __name__ == "__main__":
    main()
