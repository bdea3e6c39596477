// sorvel-layout's interactive page: pan, zoom, hover, search and neighbours for one drawing.
//
// The page holds the drawing in script elements that the browser does not run:
//   svl-meta        JSON {name, nodes, edges, directed, labelled}
//   svl-xy          base64 of little-endian Int32 pairs: node i's grid point (x, y), y upward
//   svl-edges       base64 of little-endian Uint32 pairs: edge j's ends (source, target)
//   svl-names       JSON string: every node's name, one after another
//   svl-name-ends   base64 of little-endian Uint32: where name i ends in svl-names, in UTF-16 units
//   svl-labels, svl-label-ends   the same for labels, present when a label differs from its name
// Coordinates stay integers below 2^24, so Float32 holds them exactly; the edge pairs are used
// as they are as the WebGL index buffer.
//
// Drawing is WebGL where a GPU runs it (edges as LINES, nodes as POINTS, over one static
// buffer), else a batched 2D canvas, which skips edges off screen or hidden under dots and so
// beats WebGL emulated on the CPU. A frame too slow for motion is not redrawn while the view
// moves: the compositor moves and scales the last one until the view settles. A uniform grid
// over the drawing answers which nodes are near the pointer or on screen; labels, arrowheads
// and the selection go on a 2D canvas above, placed where a screen grid says they cover no
// other label or node. Text from the graph reaches the page only as textContent or canvas text.
// `#renderer=canvas` or `#renderer=webgl` forces one renderer, `#node=NAME` starts at that node,
// and window.sorvelViewer lets scripts (the tests among them) inspect and drive the page.
(function () {
  "use strict";

  const EDGE_RGB = [90, 100, 112];
  const NODE_COLOR = "#2f6fb0";
  const HIGHLIGHT = "#e8590c";
  const SETTLE_MS = 160;
  // Beyond this many nodes on screen, labels and arrowheads wait until the view stops moving.
  const LIVE_DECORATIONS = 20000;
  const MAX_LABELS = 2500;
  const MAX_ARROWS = 30000;
  const HIT_PX = 8;
  const FONT_PX = 12;

  const started = performance.now();
  // A drawing that cannot be shown says so on the page, not only in the console.
  window.addEventListener("error", (ev) => {
    const box = document.getElementById("svl-error") || element("div", { id: "svl-error" });
    box.style.cssText = "position:fixed;top:40%;left:50%;transform:translate(-50%,-50%);" +
      "color:#a01010;background:#fff;border:1px solid #c9d1da;padding:10px 14px;z-index:9";
    box.textContent = "This drawing cannot be shown: " + (ev.message || "unknown error");
    document.body.appendChild(box);
  });
  const params = new URLSearchParams(location.hash.slice(1));

  function element(tag, attrs, parent) {
    const e = document.createElement(tag);
    for (const k in attrs) {
      e.setAttribute(k, attrs[k]);
    }
    if (parent) {
      parent.appendChild(e);
    }
    return e;
  }
  function dataText(id) {
    const e = document.getElementById(id);
    return e ? e.textContent : null;
  }
  function bytesOf(id) {
    const text = dataText(id) || "";
    if (Uint8Array.fromBase64) {
      return Uint8Array.fromBase64(text);
    }
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) {
      bytes[i] = raw.charCodeAt(i);
    }
    return bytes;
  }
  const isLittleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  function words(id, Type, count) {
    const bytes = bytesOf(id);
    if (bytes.length !== count * 4) {
      throw new Error(id + " holds " + bytes.length + " bytes, not " + count * 4);
    }
    if (!isLittleEndian) {
      for (let i = 0; i < bytes.length; i += 4) {
        bytes.set([bytes[i + 3], bytes[i + 2], bytes[i + 1], bytes[i]], i);
      }
    }
    return new Type(bytes.buffer, 0, count);
  }

  // ---- The drawing and its indexes ----
  const meta = JSON.parse(dataText("svl-meta"));
  const n = meta.nodes;
  const m = meta.edges;
  const xy = words("svl-xy", Int32Array, 2 * n);
  const ends = words("svl-edges", Uint32Array, 2 * m);
  for (let i = 0; i < 2 * m; ++i) {
    if (ends[i] >= n) {
      throw new Error("edge " + (i >> 1) + " names node " + ends[i] + " of " + n);
    }
  }
  function texts(textId, endsId) {
    return { text: JSON.parse(dataText(textId)), ends: words(endsId, Uint32Array, n) };
  }
  const names = texts("svl-names", "svl-name-ends");
  const labels = meta.labelled ? texts("svl-labels", "svl-label-ends") : names;
  function textOf(t, i) {
    return t.text.slice(i === 0 ? 0 : t.ends[i - 1], t.ends[i]);
  }
  const nameOf = (i) => textOf(names, i);
  const labelOf = (i) => textOf(labels, i);
  // What the panels show for a node, which must be something to point at even when empty.
  const titleOf = (i) => labelOf(i) || nameOf(i) || "(node " + (i + 1) + ", no name)";

  let minX = n ? xy[0] : 0, minY = n ? xy[1] : 0, maxX = minX, maxY = minY;
  for (let i = 1; i < n; ++i) {
    minX = Math.min(minX, xy[2 * i]);
    maxX = Math.max(maxX, xy[2 * i]);
    minY = Math.min(minY, xy[2 * i + 1]);
    maxY = Math.max(maxY, xy[2 * i + 1]);
  }
  const spanX = Math.max(maxX - minX, 1), spanY = Math.max(maxY - minY, 1);

  // Neighbours as compressed rows of edge ids: node i's edges are adjEdge[adjStart[i] ..].
  const degree = new Uint32Array(n);
  for (let i = 0; i < 2 * m; ++i) {
    degree[ends[i]]++;
  }
  const adjStart = new Uint32Array(n + 1);
  for (let i = 0; i < n; ++i) {
    adjStart[i + 1] = adjStart[i] + degree[i];
  }
  const adjEdge = new Uint32Array(2 * m);
  {
    const fill = adjStart.slice(0, n);
    for (let i = 0; i < 2 * m; ++i) {
      adjEdge[fill[ends[i]]++] = i >> 1;
    }
  }
  const otherEnd = (e, i) => (ends[2 * e] === i ? ends[2 * e + 1] : ends[2 * e]);

  // A uniform grid of about two nodes per cell, its cells' nodes in one array.
  const cols = Math.max(1, Math.round(Math.sqrt((n / 2) * (spanX / spanY))));
  const rows = Math.max(1, Math.round(n / 2 / cols));
  const cellW = spanX / cols, cellH = spanY / rows;
  const cellCol = (x) => Math.min(cols - 1, Math.max(0, Math.floor((x - minX) / cellW)));
  const cellRow = (y) => Math.min(rows - 1, Math.max(0, Math.floor((y - minY) / cellH)));
  const cellStart = new Uint32Array(cols * rows + 1);
  const cellNodes = new Uint32Array(n);
  {
    const cellOf = new Uint32Array(n);
    for (let i = 0; i < n; ++i) {
      cellOf[i] = cellRow(xy[2 * i + 1]) * cols + cellCol(xy[2 * i]);
      cellStart[cellOf[i] + 1]++;
    }
    for (let c = 0; c < cols * rows; ++c) {
      cellStart[c + 1] += cellStart[c];
    }
    const fill = cellStart.slice(0, cols * rows);
    for (let i = 0; i < n; ++i) {
      cellNodes[fill[cellOf[i]]++] = i;
    }
  }
  const scratch = new Uint32Array(n);
  // Puts the nodes inside the world rectangle into `out` (room for n); returns how many.
  function nodesIn(x0, y0, x1, y1, out) {
    let count = 0;
    if (n === 0 || x1 < minX || x0 > maxX || y1 < minY || y0 > maxY) {
      return 0;
    }
    const c0 = cellCol(x0), c1 = cellCol(x1), r0 = cellRow(y0), r1 = cellRow(y1);
    for (let r = r0; r <= r1; ++r) {
      for (let c = c0; c <= c1; ++c) {
        const cell = r * cols + c;
        for (let k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
          const i = cellNodes[k], x = xy[2 * i], y = xy[2 * i + 1];
          if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
            out[count++] = i;
          }
        }
      }
    }
    return count;
  }

  // ---- The page ----
  const style = element("style", {}, document.head);
  style.textContent = [
    "html,body{margin:0;height:100%;overflow:hidden;font:13px system-ui,sans-serif;color:#1d2733}",
    "#svl-stage{position:fixed;top:0;right:0;bottom:0;left:0;background:#fff;touch-action:none;cursor:grab}",
    "#svl-layers{position:absolute;top:0;right:0;bottom:0;left:0;transform-origin:0 0}",
    "#svl-stage canvas{position:absolute;left:0;top:0;width:100%;height:100%}",
    "#svl-stage.dragging{cursor:grabbing}",
    ".svl-panel{position:fixed;background:rgba(255,255,255,.94);border:1px solid #c9d1da;" +
      "border-radius:6px;box-shadow:0 1px 4px rgba(0,0,0,.12);padding:6px 8px}",
    "#svl-bar{top:8px;left:8px;display:flex;gap:6px;align-items:center;max-width:calc(100% - 34px)}",
    "#svl-bar input{width:16em;max-width:40vw;font:inherit;padding:3px 6px}",
    "#svl-bar button{font:inherit;padding:2px 8px}",
    "#svl-info{color:#56606b;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}",
    "#svl-results{top:44px;left:8px;margin:0;padding:4px 0;list-style:none;max-width:60vw;z-index:2}",
    "#svl-results li{padding:3px 10px;cursor:pointer;white-space:nowrap;overflow:hidden;" +
      "text-overflow:ellipsis}",
    "#svl-results li.active,#svl-results li:hover{background:#e3edf8}",
    ".svl-dim{color:#7a848f}",
    "#svl-tip{pointer-events:none;padding:3px 6px;max-width:40em;white-space:pre-wrap;" +
      "word-break:break-word;z-index:3}",
    // Dark, so that it shows on a selected (orange) node too.
    "#svl-ring{position:fixed;pointer-events:none;border:2px solid #1d2733;" +
      "border-radius:50%;width:14px;height:14px;margin:-9px 0 0 -9px}",
    "#svl-node{bottom:8px;left:8px;max-width:min(30em,60vw);max-height:40vh;overflow:auto}",
    "#svl-node b{word-break:break-word}",
    "#svl-node a{color:#1f5fa0;cursor:pointer;text-decoration:none;word-break:break-word}",
    "#svl-node a:hover{text-decoration:underline}",
    "[hidden]{display:none!important}",
  ].join("\n");

  const stage = element("div", { id: "svl-stage" }, document.body);
  const layers = element("div", { id: "svl-layers" }, stage);
  let canvas = element("canvas", { id: "svl-canvas" }, layers);
  const overlay = element("canvas", { id: "svl-overlay" }, layers);
  const bar = element("div", { id: "svl-bar", class: "svl-panel" }, document.body);
  const searchBox = element("input", {
    id: "svl-search", type: "search", placeholder: "Find a node  ( / )",
    autocomplete: "off", spellcheck: "false", "aria-label": "Find a node by name",
  }, bar);
  const fitButton = element("button", { id: "svl-fit", title: "Fit to window (F)" }, bar);
  fitButton.textContent = "Fit";
  const info = element("span", { id: "svl-info" }, bar);
  const results = element("ul", { id: "svl-results", class: "svl-panel", hidden: "" }, document.body);
  const tip = element("div", { id: "svl-tip", class: "svl-panel", hidden: "" }, document.body);
  const ring = element("div", { id: "svl-ring", hidden: "" }, document.body);
  const nodePanel = element("div", { id: "svl-node", class: "svl-panel", hidden: "" }, document.body);
  info.textContent = (meta.name ? meta.name + " · " : "") + n.toLocaleString("en") + " nodes · " +
    m.toLocaleString("en") + " edges" + (meta.directed ? " · directed" : "") +
    " · drag to pan, wheel or pinch to zoom, click a node";
  stage.setAttribute("role", "img");
  stage.setAttribute("aria-label", "Drawing of " + info.textContent.split(" · drag")[0]);
  overlay.style.pointerEvents = "none";
  const octx = overlay.getContext("2d");

  // ---- The view: world point (cx, cy) at the centre, s CSS pixels per grid unit ----
  let width = 1, height = 1, dpr = 1;
  const view = { cx: (minX + maxX) / 2, cy: (minY + maxY) / 2, s: 1 };
  const toScreenX = (x) => (x - view.cx) * view.s + width / 2;
  const toScreenY = (y) => height / 2 - (y - view.cy) * view.s;
  const toWorldX = (sx) => (sx - width / 2) / view.s + view.cx;
  const toWorldY = (sy) => view.cy - (sy - height / 2) / view.s;
  // The fitted view leaves the search bar's strip free.
  const padding = () => ({ top: bar.offsetHeight + 20, side: 24 });
  function fitScale() {
    if (n <= 1 || (maxX === minX && maxY === minY)) {
      return 40;
    }
    const pad = padding();
    return Math.max(1e-9, Math.min((width - 2 * pad.side) / Math.max(maxX - minX, 1e-9),
      (height - pad.top - pad.side) / Math.max(maxY - minY, 1e-9), 200));
  }
  const minScale = () => fitScale() / 8;
  const maxScale = () => Math.max(fitScale() * 8, 400);
  function setView(cx, cy, s) {
    view.s = Math.min(maxScale(), Math.max(minScale(), s));
    // Keep some of the drawing on screen, so that the view cannot be lost.
    view.cx = Math.min(maxX, Math.max(minX, cx));
    view.cy = Math.min(maxY, Math.max(minY, cy));
    requestFrame(true);
  }
  function zoomAt(sx, sy, factor) {
    const wx = toWorldX(sx), wy = toWorldY(sy);
    const s = Math.min(maxScale(), Math.max(minScale(), view.s * factor));
    setView(wx - (sx - width / 2) / s, wy + (sy - height / 2) / s, s);
  }
  // Dots are sized by the closest two nodes of a sample, so that at that distance they keep
  // apart: a grid unit in a dense drawing, much more in a sparse one.
  const spacing = (() => {
    let best = Infinity;
    const step = Math.max(1, Math.floor(n / 2000));
    for (let i = 0; i < n; i += step) {
      const c = cellCol(xy[2 * i]), r = cellRow(xy[2 * i + 1]);
      let scanned = 0;
      for (let rr = Math.max(0, r - 1); rr <= Math.min(rows - 1, r + 1) && scanned < 400; ++rr) {
        for (let cc = Math.max(0, c - 1); cc <= Math.min(cols - 1, c + 1); ++cc) {
          const cell = rr * cols + cc;
          for (let k = cellStart[cell]; k < cellStart[cell + 1] && scanned < 400; ++k, ++scanned) {
            const j = cellNodes[k], dx = xy[2 * j] - xy[2 * i], dy = xy[2 * j + 1] - xy[2 * i + 1];
            const d2 = dx * dx + dy * dy;
            if (d2 > 0 && d2 < best * best) {
              best = Math.sqrt(d2);
            }
          }
        }
      }
    }
    return best < Infinity ? best : Math.hypot(cellW, cellH);
  })();
  const dotDiameter = () => Math.min(9, Math.max(n > 100000 ? 1.5 : 2.5, 0.6 * spacing * view.s));

  // ---- Renderers ----
  function edgeAlpha(visibleNodes) {
    const visibleEdges = (visibleNodes * m) / Math.max(n, 1);
    return Math.min(0.85, Math.max(0.12, Math.sqrt(20000 / Math.max(visibleEdges, 1))));
  }

  function makeGlRenderer(target, isForced) {
    // Multisampling doubles the cost of a million lines where WebGL runs in software.
    const opts = { antialias: m < 200000, alpha: false, depth: false, stencil: false };
    const gl = target.getContext("webgl2", opts) || target.getContext("webgl", opts);
    if (!gl) {
      return null;
    }
    const isGl2 = typeof WebGL2RenderingContext !== "undefined" && gl instanceof WebGL2RenderingContext;
    // WebGL without a GPU draws every edge of every frame on the CPU, where the 2D canvas
    // skips those off screen or hidden under dots: a few times faster at a million edges.
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const gpu = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    const isSoftware = !isForced && /swiftshader|llvmpipe|softpipe|software/i.test(gpu);
    if (isSoftware || (!isGl2 && !gl.getExtension("OES_element_index_uint"))) {
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) {
        lose.loseContext();
      }
      return null;
    }
    function shader(type, source) {
      const sh = gl.createShader(type);
      gl.shaderSource(sh, source);
      gl.compileShader(sh);
      if (!gl.getShaderParameter(sh, gl.COMPILE_STATUS)) {
        throw new Error("WebGL shader: " + gl.getShaderInfoLog(sh));
      }
      return sh;
    }
    // The centre comes as a float pair (hi + lo), so that near a point of a 2^24 grid the
    // difference is still exact to the pixel.
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
      "attribute vec2 pos; uniform vec2 hi, lo, scale; uniform float size;\n" +
      "void main() { gl_Position = vec4(((pos - hi) - lo) * scale, 0.0, 1.0); gl_PointSize = size; }"));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      "precision mediump float; uniform vec4 color; uniform float isDot, dotPx;\n" +
      "void main() {\n" +
      "  float a = 1.0;\n" +
      "  if (isDot > 0.5) { vec2 p = gl_PointCoord * 2.0 - 1.0; float r = length(p);\n" +
      "    if (r > 1.0) discard; a = clamp((1.0 - r) * dotPx * 0.5, 0.0, 1.0); }\n" +
      "  gl_FragColor = vec4(color.rgb, color.a * a);\n" +
      "}"));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      throw new Error("WebGL program: " + gl.getProgramInfoLog(program));
    }
    const u = {};
    for (const name of ["hi", "lo", "scale", "size", "color", "isDot", "dotPx"]) {
      u[name] = gl.getUniformLocation(program, name);
    }
    const positions = new Float32Array(2 * n);
    for (let i = 0; i < n; ++i) {
      positions[2 * i] = xy[2 * i] - minX;
      positions[2 * i + 1] = xy[2 * i + 1] - minY;
    }
    const vertexBuffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, vertexBuffer);
    gl.bufferData(gl.ARRAY_BUFFER, positions, gl.STATIC_DRAW);
    const indexBuffer = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, ends, gl.STATIC_DRAW);
    if (gl.getError() === gl.OUT_OF_MEMORY) {
      return null;
    }
    const at = gl.getAttribLocation(program, "pos");
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.useProgram(program);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    const sizeRange = gl.getParameter(gl.ALIASED_POINT_SIZE_RANGE);
    return {
      kind: "webgl",
      gl,
      draw(visibleNodes) {
        gl.viewport(0, 0, target.width, target.height);
        gl.clearColor(1, 1, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        const hx = Math.fround(view.cx - minX), hy = Math.fround(view.cy - minY);
        gl.uniform2f(u.hi, hx, hy);
        gl.uniform2f(u.lo, view.cx - minX - hx, view.cy - minY - hy);
        gl.uniform2f(u.scale, (2 * view.s) / width, (2 * view.s) / height);
        gl.uniform1f(u.isDot, 0);
        gl.uniform4f(u.color, EDGE_RGB[0] / 255, EDGE_RGB[1] / 255, EDGE_RGB[2] / 255,
          edgeAlpha(visibleNodes));
        if (m > 0) {
          gl.drawElements(gl.LINES, 2 * m, gl.UNSIGNED_INT, 0);
        }
        const size = Math.min(sizeRange[1], dotDiameter() * dpr + 1);
        gl.uniform1f(u.size, size);
        gl.uniform1f(u.dotPx, size);
        gl.uniform1f(u.isDot, 1);
        gl.uniform4f(u.color, 0x2f / 255, 0x6f / 255, 0xb0 / 255, 1);
        if (n > 0) {
          gl.drawArrays(gl.POINTS, 0, n);
        }
      },
      // Reading a pixel waits for the GPU, where gl.finish() need not.
      finish() {
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      },
    };
  }

  function makeCanvasRenderer(target) {
    const ctx = target.getContext("2d", { alpha: false });
    function full(visibleNodes) {
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, width, height);
      ctx.lineWidth = 1;
      ctx.strokeStyle = "rgba(" + EDGE_RGB.join(",") + "," + edgeAlpha(visibleNodes) + ")";
      const s = view.s, ox = width / 2 - view.cx * s, oy = height / 2 + view.cy * s;
      const d = dotDiameter(), r = d / 2;
      // An edge shorter than a dot lies under the dots of its ends.
      const hidden = 0.8 * d * (0.8 * d);
      let batch = 0;
      ctx.beginPath();
      for (let e = 0; e < m; ++e) {
        const a = ends[2 * e], b = ends[2 * e + 1];
        const ax = xy[2 * a] * s + ox, ay = oy - xy[2 * a + 1] * s;
        const bx = xy[2 * b] * s + ox, by = oy - xy[2 * b + 1] * s;
        if ((ax < 0 && bx < 0) || (ax > width && bx > width) || (ay < 0 && by < 0) ||
          (ay > height && by > height) || (ax - bx) * (ax - bx) + (ay - by) * (ay - by) < hidden) {
          continue;
        }
        ctx.moveTo(ax, ay);
        ctx.lineTo(bx, by);
        if (++batch === 8192) {
          ctx.stroke();
          ctx.beginPath();
          batch = 0;
        }
      }
      ctx.stroke();
      ctx.fillStyle = NODE_COLOR;
      const isRound = visibleNodes < 20000;
      // One dot per pixel is enough: a second one there would cover the first.
      const pixels = isRound ? null : new Uint8Array((Math.ceil(width) + 2) * (Math.ceil(height) + 2));
      const rowPixels = Math.ceil(width) + 2;
      ctx.beginPath();
      const count = nodesIn(toWorldX(-d), toWorldY(height + d), toWorldX(width + d),
        toWorldY(-d), scratch);
      for (let k = 0; k < count; ++k) {
        const i = scratch[k], x = xy[2 * i] * s + ox, y = oy - xy[2 * i + 1] * s;
        if (pixels) {
          const p = (Math.round(y) + 1) * rowPixels + Math.round(x) + 1;
          if (p < 0 || p >= pixels.length || pixels[p]) {
            continue;
          }
          pixels[p] = 1;
        }
        if (isRound) {
          ctx.moveTo(x + r, y);
          ctx.arc(x, y, r, 0, 2 * Math.PI);
        } else {
          ctx.rect(x - r, y - r, d, d);
        }
      }
      ctx.fill();
    }
    return {
      kind: "canvas",
      draw: full,
      finish() {},
    };
  }

  let renderer = null;
  function useCanvasRenderer() {
    const fresh = element("canvas", { id: "svl-canvas" });
    layers.replaceChild(fresh, canvas);
    canvas = fresh;
    resize();
    renderer = makeCanvasRenderer(canvas);
  }

  // ---- Selection, hover, decorations ----
  let selected = -1;
  let hovered = -1;
  let selectedSet = [];
  // 1 for the selected node and its neighbours.
  const isNear = new Uint8Array(n);

  function nearestNode(sx, sy) {
    const reach = (HIT_PX + dotDiameter() / 2) / view.s;
    const wx = toWorldX(sx), wy = toWorldY(sy);
    let best = -1, bestD = reach * reach;
    const count = nodesIn(wx - reach, wy - reach, wx + reach, wy + reach, scratch);
    for (let k = 0; k < count; ++k) {
      const i = scratch[k], dx = xy[2 * i] - wx, dy = xy[2 * i + 1] - wy, d = dx * dx + dy * dy;
      if (d <= bestD) {
        best = i;
        bestD = d;
      }
    }
    return best;
  }

  function visibleNodeCount() {
    let count = 0;
    if (n === 0) {
      return 0;
    }
    const x0 = toWorldX(0), x1 = toWorldX(width), y0 = toWorldY(height), y1 = toWorldY(0);
    if (x1 < minX || x0 > maxX || y1 < minY || y0 > maxY) {
      return 0;
    }
    const c0 = cellCol(x0), c1 = cellCol(x1), r0 = cellRow(y0), r1 = cellRow(y1);
    for (let r = r0; r <= r1; ++r) {
      count += cellStart[r * cols + c1 + 1] - cellStart[r * cols + c0];
    }
    return count;
  }

  // Nodes on screen, the selection and its neighbours first, then by falling degree (counting
  // sort with the largest degrees in one bucket, so the order costs two passes, not a sort).
  function candidates() {
    const margin = 40 / view.s;
    const found = nodesIn(toWorldX(0) - margin, toWorldY(height) - margin,
      toWorldX(width) + margin, toWorldY(0) + margin, scratch);
    const BUCKETS = 64;
    const count = new Uint32Array(BUCKETS + 2);
    const keys = new Uint8Array(found);
    for (let k = 0; k < found; ++k) {
      const i = scratch[k];
      keys[k] = isNear[i] ? 0 : 1 + BUCKETS - Math.min(degree[i], BUCKETS);
      count[keys[k] + 1]++;
    }
    for (let b = 0; b <= BUCKETS; ++b) {
      count[b + 1] += count[b];
    }
    const ordered = new Uint32Array(found);
    for (let k = 0; k < found; ++k) {
      ordered[count[keys[k]]++] = scratch[k];
    }
    return ordered;
  }

  // What the last frame showed beside the drawing: label boxes [node, x0, y0, x1, y1] and the
  // number of arrowheads.
  let decorated = { labels: [], arrows: 0 };
  function drawDecorations(isMoving, visibleNodes) {
    octx.setTransform(dpr, 0, 0, dpr, 0, 0);
    octx.clearRect(0, 0, width, height);
    const r = dotDiameter() / 2;
    if (selected >= 0) {
      const sx = toScreenX(xy[2 * selected]), sy = toScreenY(xy[2 * selected + 1]);
      octx.strokeStyle = HIGHLIGHT;
      octx.lineWidth = 2;
      octx.beginPath();
      for (let k = adjStart[selected]; k < adjStart[selected + 1]; ++k) {
        const o = otherEnd(adjEdge[k], selected);
        octx.moveTo(sx, sy);
        octx.lineTo(toScreenX(xy[2 * o]), toScreenY(xy[2 * o + 1]));
      }
      octx.stroke();
      octx.fillStyle = HIGHLIGHT;
      octx.beginPath();
      for (const o of selectedSet) {
        const ox = toScreenX(xy[2 * o]), oy = toScreenY(xy[2 * o + 1]);
        const radius = o === selected ? r + 3 : r + 1.5;
        octx.moveTo(ox + radius, oy);
        octx.arc(ox, oy, radius, 0, 2 * Math.PI);
      }
      octx.fill();
    }
    decorated = { labels: [], arrows: 0 };
    if (isMoving && visibleNodes > LIVE_DECORATIONS) {
      return;
    }
    const order = candidates();
    if (meta.directed) {
      decorated.arrows = drawArrows(order, r);
    }
    decorated.labels = drawLabels(order, r);
  }

  function drawArrows(order, r) {
    const len = 9, half = 3.5;
    let drawn = 0;
    octx.fillStyle = "rgba(" + EDGE_RGB.join(",") + ",0.95)";
    octx.beginPath();
    for (let c = 0; c < order.length && drawn < MAX_ARROWS; ++c) {
      const t = order[c], tx = toScreenX(xy[2 * t]), ty = toScreenY(xy[2 * t + 1]);
      for (let k = adjStart[t]; k < adjStart[t + 1] && drawn < MAX_ARROWS; ++k) {
        const e = adjEdge[k];
        if (ends[2 * e + 1] !== t || ends[2 * e] === t) {
          continue;
        }
        const s = ends[2 * e];
        const dx = tx - toScreenX(xy[2 * s]), dy = ty - toScreenY(xy[2 * s + 1]);
        const dist = Math.hypot(dx, dy);
        // An arrowhead fits where the edge is several heads long on screen.
        if (dist < 3 * len + r) {
          continue;
        }
        const ux = dx / dist, uy = dy / dist;
        const px = tx - ux * (r + 1), py = ty - uy * (r + 1);
        const bx = px - ux * len, by = py - uy * len;
        octx.moveTo(px, py);
        octx.lineTo(bx - uy * half, by + ux * half);
        octx.lineTo(bx + uy * half, by - ux * half);
        octx.closePath();
        ++drawn;
      }
    }
    octx.fill();
    return drawn;
  }

  // A label goes beside its node where it covers no other node and no placed label, judged on
  // a screen grid of BIN pixels.
  function drawLabels(order, r) {
    const BIN = 6;
    const bw = Math.ceil(width / BIN) + 1, bh = Math.ceil(height / BIN) + 1;
    const dots = new Uint16Array(bw * bh);
    const taken = new Uint8Array(bw * bh);
    const binX = (x) => Math.floor(x / BIN), binY = (y) => Math.floor(y / BIN);
    const sx = new Float32Array(order.length), sy = new Float32Array(order.length);
    for (let c = 0; c < order.length; ++c) {
      const i = order[c];
      sx[c] = toScreenX(xy[2 * i]);
      sy[c] = toScreenY(xy[2 * i + 1]);
      const X = binX(sx[c]), Y = binY(sy[c]);
      if (X >= 0 && X < bw && Y >= 0 && Y < bh && dots[Y * bw + X] < 65535) {
        dots[Y * bw + X]++;
      }
    }
    function isFree(x0, y0, x1, y1, ownX, ownY) {
      const X0 = binX(x0), X1 = binX(x1), Y0 = binY(y0), Y1 = binY(y1);
      if (X0 < 0 || Y0 < 0 || X1 >= bw || Y1 >= bh) {
        return false;
      }
      for (let Y = Y0; Y <= Y1; ++Y) {
        for (let X = X0; X <= X1; ++X) {
          const own = X === ownX && Y === ownY ? 1 : 0;
          if (taken[Y * bw + X] || dots[Y * bw + X] > own) {
            return false;
          }
        }
      }
      return true;
    }
    function take(x0, y0, x1, y1) {
      for (let Y = binY(y0); Y <= binY(y1); ++Y) {
        for (let X = binX(x0); X <= binX(x1); ++X) {
          taken[Y * bw + X] = 1;
        }
      }
    }
    octx.font = FONT_PX + "px system-ui, sans-serif";
    octx.textBaseline = "middle";
    octx.lineJoin = "round";
    const placed = [];
    for (let c = 0; c < order.length && placed.length < MAX_LABELS; ++c) {
      const i = order[c];
      const length = labels.ends[i] - (i === 0 ? 0 : labels.ends[i - 1]);
      if (length === 0 || length > 80) {
        continue;
      }
      const guess = length * FONT_PX * 0.62;
      const h = FONT_PX + 2, gap = r + 3;
      const ownX = binX(sx[c]), ownY = binY(sy[c]);
      const isForced = i === selected;
      if (!isForced && ownX >= 0 && ownX < bw && ownY >= 0 && ownY < bh &&
        dots[ownY * bw + ownX] > 1) {
        continue;
      }
      const y0 = sy[c] - h / 2, y1 = sy[c] + h / 2;
      let x0 = sx[c] + gap;
      if (!isForced && !isFree(x0, y0, x0 + guess, y1, ownX, ownY) &&
        !isFree(sx[c] - gap - guess, y0, sx[c] - gap, y1, ownX, ownY)) {
        continue;
      }
      const text = labelOf(i);
      const w = octx.measureText(text).width;
      if (!isFree(x0, y0, x0 + w, y1, ownX, ownY)) {
        x0 = sx[c] - gap - w;
        if (!isForced && !isFree(x0, y0, x0 + w, y1, ownX, ownY)) {
          continue;
        }
      }
      if (x0 >= 0 && y0 >= 0 && x0 + w < width && y1 < height) {
        take(x0, y0, x0 + w, y1);
      }
      placed.push([text, x0, sy[c], isNear[i] === 1, i, w]);
    }
    octx.lineWidth = 3;
    octx.strokeStyle = "rgba(255,255,255,0.9)";
    for (const [text, x, y] of placed) {
      octx.strokeText(text, x, y);
    }
    for (const [text, x, y, isNear] of placed) {
      octx.fillStyle = isNear ? "#9a3a05" : "#1d2733";
      octx.fillText(text, x, y);
    }
    return placed.map(([, x, y, , i, w]) => [i, x, y - FONT_PX / 2, x + w, y + FONT_PX / 2]);
  }

  function showHover() {
    if (hovered < 0 || hovered >= n) {
      tip.hidden = true;
      ring.hidden = true;
      return;
    }
    const x = toScreenX(xy[2 * hovered]), y = toScreenY(xy[2 * hovered + 1]);
    ring.hidden = false;
    ring.style.left = x + "px";
    ring.style.top = y + "px";
    const label = titleOf(hovered), name = nameOf(hovered);
    tip.textContent = label + (label !== name && name ? "\n" + name : "") + "\ndegree " +
      degree[hovered] + " · (" + xy[2 * hovered] + ", " + xy[2 * hovered + 1] + ")";
    tip.hidden = false;
    const tw = tip.offsetWidth, th = tip.offsetHeight;
    tip.style.left = Math.max(4, Math.min(x + 14, width - tw - 4)) + "px";
    tip.style.top = (y + 14 + th < height ? y + 14 : Math.max(4, y - 14 - th)) + "px";
  }

  function select(i) {
    selected = i;
    for (const o of selectedSet) {
      isNear[o] = 0;
    }
    selectedSet = [];
    nodePanel.hidden = i < 0;
    nodePanel.textContent = "";
    if (i >= 0) {
      selectedSet.push(i);
      isNear[i] = 1;
      for (let k = adjStart[i]; k < adjStart[i + 1]; ++k) {
        const o = otherEnd(adjEdge[k], i);
        if (!isNear[o]) {
          isNear[o] = 1;
          selectedSet.push(o);
        }
      }
      const title = element("b", {}, nodePanel);
      title.textContent = titleOf(i);
      const details = element("div", { class: "svl-dim" }, nodePanel);
      details.textContent = (labelOf(i) !== nameOf(i) ? nameOf(i) + " · " : "") + "degree " +
        degree[i] + " · (" + xy[2 * i] + ", " + xy[2 * i + 1] + ")";
      const list = element("div", {}, nodePanel);
      const SHOWN = 60;
      let k = adjStart[i];
      for (; k < adjStart[i + 1] && k < adjStart[i] + SHOWN; ++k) {
        const e = adjEdge[k], o = otherEnd(e, i);
        const row = element("div", {}, list);
        if (meta.directed) {
          row.appendChild(document.createTextNode(ends[2 * e] === i ? "→ " : "← "));
        }
        const link = element("a", {}, row);
        link.textContent = titleOf(o);
        link.addEventListener("click", () => goTo(o));
      }
      if (k < adjStart[i + 1]) {
        element("div", { class: "svl-dim" }, list).textContent =
          "and " + (adjStart[i + 1] - k) + " more";
      }
    }
    requestFrame(false);
  }

  // ---- Frames ----
  let isFramePending = false;
  // The first frame is drawn once everything is in place, not once per step that gets there.
  let isStarting = true;
  let lastMotion = -1e9;
  let settleTimer = 0;
  let flight = null;
  let lastFrameMs = 0;
  function requestFrame(isMotion) {
    if (isStarting) {
      return;
    }
    if (isMotion) {
      lastMotion = performance.now();
    }
    if (!isFramePending) {
      isFramePending = true;
      requestAnimationFrame(frame);
    }
  }
  function frame(now) {
    isFramePending = false;
    if (flight) {
      const t = Math.min(1, (now - flight.start) / flight.ms);
      flight.step(t * t * (3 - 2 * t));
      if (t < 1) {
        requestFrame(true);
      } else {
        flight = null;
      }
    }
    render(performance.now() - lastMotion < SETTLE_MS);
  }
  // A frame slower than this is not redrawn while the view moves, since with the browser's own
  // work it would miss the display's 60 Hz: the compositor moves and scales the last one
  // instead, and the view is drawn again once it settles.
  const SLOW_MS = 20;
  let drawnView = null;
  let fullCost = 0;
  let lastTimes = { draw: 0, decorations: 0 };
  let isAtRest = false;
  function render(isMoving) {
    const t0 = performance.now();
    if (isMoving && drawnView && fullCost > SLOW_MS) {
      const k = view.s / drawnView.s;
      const tx = width / 2 - (k * width) / 2 + (drawnView.cx - view.cx) * view.s;
      const ty = height / 2 - (k * height) / 2 - (drawnView.cy - view.cy) * view.s;
      layers.style.transform = "translate(" + tx + "px," + ty + "px) scale(" + k + ")";
    } else {
      layers.style.transform = "";
      const visible = visibleNodeCount();
      renderer.draw(visible, isMoving);
      if (!isMoving) {
        renderer.finish();
      }
      const t1 = performance.now();
      drawDecorations(isMoving, visible);
      lastTimes = { draw: t1 - t0, decorations: performance.now() - t1 };
      drawnView = { cx: view.cx, cy: view.cy, s: view.s };
      fullCost = isMoving ? Math.max(fullCost, performance.now() - t0) : performance.now() - t0;
    }
    showHover();
    isAtRest = !isMoving;
    lastFrameMs = performance.now() - t0;
    if (isMoving) {
      clearTimeout(settleTimer);
      settleTimer = setTimeout(() => requestFrame(false), SETTLE_MS);
    }
  }

  // Flies out far enough to see both ends of the way, then in.
  function flyTo(x, y, s) {
    const from = { cx: view.cx, cy: view.cy, s: view.s };
    const dist = Math.hypot(x - from.cx, y - from.cy);
    const both = dist > 0 ? (0.8 * Math.min(width, height)) / dist : Infinity;
    const low = Math.log(Math.min(from.s, s, both));
    const a = Math.log(from.s), b = Math.log(s);
    flight = {
      start: performance.now(),
      ms: 750,
      step(t) {
        const bump = Math.min(0, low - Math.min(a, b)) * 4 * t * (1 - t);
        view.s = Math.exp(a + (b - a) * t + bump);
        view.cx = from.cx + (x - from.cx) * t;
        view.cy = from.cy + (y - from.cy) * t;
      },
    };
    requestFrame(true);
  }
  function goTo(i) {
    select(i);
    // Close enough that grid neighbours stand apart and their labels find room, far enough
    // that the nearest neighbour is on screen.
    let nearest = Infinity;
    for (let k = adjStart[i]; k < adjStart[i + 1]; ++k) {
      const o = otherEnd(adjEdge[k], i);
      nearest = Math.min(nearest, Math.hypot(xy[2 * o] - xy[2 * i], xy[2 * o + 1] - xy[2 * i + 1]));
    }
    const s = Math.min(20, (0.3 * Math.min(width, height)) / Math.max(nearest, 1e-9));
    flyTo(xy[2 * i], xy[2 * i + 1], Math.min(maxScale(), Math.max(fitScale(), s)));
  }
  function fit() {
    flight = null;
    const s = fitScale(), pad = padding();
    setView((minX + maxX) / 2, (minY + maxY) / 2 + (pad.top - pad.side) / 2 / s, s);
  }

  function resize() {
    dpr = window.devicePixelRatio || 1;
    width = Math.max(1, stage.clientWidth);
    height = Math.max(1, stage.clientHeight);
    for (const c of [canvas, overlay]) {
      c.width = Math.round(width * dpr);
      c.height = Math.round(height * dpr);
    }
  }

  // ---- Search ----
  const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
  function ownerOf(t, pos) {
    let lo = 0, hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (t.ends[mid] > pos) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }
  // Nodes whose name or label holds `query`, ignoring case: the node of that very name, whole
  // matches, those that start with it, then the rest, each group shortest first.
  function search(query, limit) {
    const q = query.trim();
    const best = new Map();
    if (q === "" || n === 0) {
      return [];
    }
    // The exact name first, also where the scan below stops early on a common query.
    const exact = find(q);
    if (exact >= 0) {
      best.set(exact, -1);
    }
    for (const t of labels === names ? [names] : [labels, names]) {
      const re = new RegExp(escapeRegExp(q), "gi");
      let match;
      while (best.size < 20000 && (match = re.exec(t.text)) !== null) {
        const start = match.index, end = start + match[0].length;
        const i = ownerOf(t, start);
        const begin = i === 0 ? 0 : t.ends[i - 1];
        if (end > t.ends[i]) {
          re.lastIndex = start + 1;
          continue;
        }
        const rank = start === begin ? (end === t.ends[i] ? 0 : 1) : 2;
        if (!best.has(i) || best.get(i) > rank) {
          best.set(i, rank);
        }
        re.lastIndex = Math.max(t.ends[i], start + 1);
      }
    }
    const found = Array.from(best, ([i, rank]) => [rank, labelOf(i).length, i]);
    found.sort((p, q2) => p[0] - q2[0] || p[1] - q2[1] || p[2] - q2[2]);
    return found.slice(0, limit).map((f) => f[2]);
  }
  // The node named exactly `name`, or -1.
  function find(name) {
    for (let at = names.text.indexOf(name); at >= 0; at = names.text.indexOf(name, at + 1)) {
      const i = ownerOf(names, at);
      if ((i === 0 ? 0 : names.ends[i - 1]) === at && names.ends[i] === at + name.length) {
        return i;
      }
    }
    return -1;
  }

  let matches = [];
  let active = 0;
  function showResults() {
    results.textContent = "";
    results.hidden = matches.length === 0 && searchBox.value.trim() === "";
    if (matches.length === 0) {
      element("li", { class: "svl-dim" }, results).textContent = "no node matches";
      return;
    }
    matches.forEach((i, k) => {
      const li = element("li", k === active ? { class: "active" } : {}, results);
      li.textContent = titleOf(i);
      if (labelOf(i) !== nameOf(i)) {
        element("span", { class: "svl-dim" }, li).textContent = "  " + nameOf(i);
      }
      li.addEventListener("mousedown", (ev) => {
        ev.preventDefault();
        choose(k);
      });
    });
  }
  function choose(k) {
    if (k >= 0 && k < matches.length) {
      goTo(matches[k]);
      results.hidden = true;
    }
  }
  let searchTimer = 0;
  searchBox.addEventListener("input", () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => {
      matches = search(searchBox.value, 12);
      active = 0;
      showResults();
    }, n > 200000 ? 120 : 30);
  });
  searchBox.addEventListener("keydown", (ev) => {
    if (ev.key === "Enter") {
      clearTimeout(searchTimer);
      matches = search(searchBox.value, 12);
      if (!matches.length) {
        showResults();
      }
      choose(Math.min(active, matches.length - 1));
    } else if (ev.key === "ArrowDown" || ev.key === "ArrowUp") {
      active = (active + (ev.key === "ArrowDown" ? 1 : matches.length - 1)) % Math.max(matches.length, 1);
      showResults();
      ev.preventDefault();
    } else if (ev.key === "Escape") {
      results.hidden = true;
      searchBox.blur();
    }
  });
  searchBox.addEventListener("blur", () => {
    results.hidden = true;
  });
  searchBox.addEventListener("focus", () => {
    if (searchBox.value.trim()) {
      showResults();
    }
  });
  fitButton.addEventListener("click", fit);

  // ---- Pointer, wheel, touch, keys ----
  const pointers = new Map();
  let gesture = null;
  function gestureState() {
    const ps = Array.from(pointers.values());
    const x = ps.reduce((a, p) => a + p.x, 0) / ps.length;
    const y = ps.reduce((a, p) => a + p.y, 0) / ps.length;
    const spread = ps.length > 1 ? Math.hypot(ps[0].x - ps[1].x, ps[0].y - ps[1].y) : 0;
    return { x, y, spread, wx: toWorldX(x), wy: toWorldY(y), s: view.s };
  }
  function local(ev) {
    const rect = stage.getBoundingClientRect();
    return { x: ev.clientX - rect.left, y: ev.clientY - rect.top };
  }
  stage.addEventListener("pointerdown", (ev) => {
    stage.setPointerCapture(ev.pointerId);
    pointers.set(ev.pointerId, local(ev));
    flight = null;
    gesture = gestureState();
    gesture.moved = 0;
    gesture.isTap = pointers.size === 1;
    stage.classList.add("dragging");
  });
  stage.addEventListener("pointermove", (ev) => {
    const p = local(ev);
    if (!pointers.has(ev.pointerId)) {
      if (ev.pointerType === "mouse") {
        const near = nearestNode(p.x, p.y);
        if (near !== hovered) {
          hovered = near;
          showHover();
        }
      }
      return;
    }
    pointers.set(ev.pointerId, p);
    const now = gestureState();
    gesture.moved = Math.max(gesture.moved, Math.hypot(now.x - gesture.x, now.y - gesture.y));
    if (gesture.moved > 4) {
      gesture.isTap = false;
    }
    let s = gesture.s;
    if (pointers.size > 1 && gesture.spread > 0) {
      s = gesture.s * (now.spread / gesture.spread);
    }
    s = Math.min(maxScale(), Math.max(minScale(), s));
    setView(gesture.wx - (now.x - width / 2) / s, gesture.wy + (now.y - height / 2) / s, s);
  });
  function release(ev) {
    if (!pointers.has(ev.pointerId)) {
      return;
    }
    const p = local(ev);
    pointers.delete(ev.pointerId);
    if (gesture && gesture.isTap && pointers.size === 0) {
      const i = nearestNode(p.x, p.y);
      select(i === selected ? -1 : i);
    }
    if (pointers.size > 0) {
      gesture = gestureState();
      gesture.moved = 0;
      gesture.isTap = false;
    } else {
      gesture = null;
      stage.classList.remove("dragging");
    }
  }
  stage.addEventListener("pointerup", release);
  stage.addEventListener("pointercancel", release);
  stage.addEventListener("pointerleave", () => {
    if (hovered >= 0 && pointers.size === 0) {
      hovered = -1;
      showHover();
    }
  });
  stage.addEventListener("wheel", (ev) => {
    ev.preventDefault();
    const unit = ev.deltaMode === 1 ? 16 : ev.deltaMode === 2 ? height : 1;
    const p = local(ev);
    flight = null;
    zoomAt(p.x, p.y, Math.exp(-ev.deltaY * unit * 0.0015));
  }, { passive: false });
  stage.addEventListener("dblclick", (ev) => {
    const p = local(ev);
    zoomAt(p.x, p.y, ev.shiftKey ? 0.5 : 2);
  });
  window.addEventListener("keydown", (ev) => {
    if (ev.target === searchBox || ev.ctrlKey || ev.metaKey || ev.altKey) {
      return;
    }
    const step = 80 / view.s;
    const keys = {
      "+": () => zoomAt(width / 2, height / 2, 1.5),
      "=": () => zoomAt(width / 2, height / 2, 1.5),
      "-": () => zoomAt(width / 2, height / 2, 1 / 1.5),
      f: fit,
      0: fit,
      ArrowLeft: () => setView(view.cx - step, view.cy, view.s),
      ArrowRight: () => setView(view.cx + step, view.cy, view.s),
      ArrowUp: () => setView(view.cx, view.cy + step, view.s),
      ArrowDown: () => setView(view.cx, view.cy - step, view.s),
      "/": () => searchBox.focus(),
      Escape: () => select(-1),
    };
    if (keys[ev.key]) {
      ev.preventDefault();
      keys[ev.key]();
    }
  });
  window.addEventListener("resize", () => {
    resize();
    setView(view.cx, view.cy, view.s);
  });

  // ---- Start ----
  const loadedMs = performance.now() - started;
  resize();
  if (params.get("renderer") !== "canvas") {
    try {
      renderer = makeGlRenderer(canvas, params.get("renderer") === "webgl");
    } catch (err) {
      console.warn("sorvel viewer: " + err.message + "; drawing on a 2D canvas instead");
      renderer = null;
    }
  }
  if (renderer && renderer.gl) {
    canvas.addEventListener("webglcontextlost", (ev) => {
      ev.preventDefault();
      useCanvasRenderer();
      requestFrame(false);
    });
  } else {
    useCanvasRenderer();
  }
  fit();
  const startAt = params.has("node") ? find(params.get("node")) : -1;
  if (startAt >= 0) {
    select(startAt);
    setView(xy[2 * startAt], xy[2 * startAt + 1], Math.max(view.s, 20));
  }
  isStarting = false;
  render(false);
  const firstFrameMs = performance.now() - started - loadedMs;

  window.sorvelViewer = {
    nodes: n,
    edges: m,
    isDirected: !!meta.directed,
    get renderer() {
      return renderer.kind;
    },
    timings: {
      // From the start of navigation: the page's bytes arrive and parse before the script runs.
      scriptStart: started,
      read: loadedMs,
      firstFrame: firstFrameMs,
      ready: performance.now(),
    },
    view: () => ({ cx: view.cx, cy: view.cy, scale: view.s }),
    setView: (cx, cy, s) => {
      flight = null;
      setView(cx, cy, s);
    },
    isFlying: () => flight !== null,
    // True once the view has stopped and its last frame, labels included, is on screen.
    isAtRest: () => isAtRest && !isFramePending && flight === null,
    find,
    search: (q, limit) => search(q, limit || 12),
    nameOf,
    labelOf,
    degreeOf: (i) => degree[i],
    screenOf: (i) => [toScreenX(xy[2 * i]), toScreenY(xy[2 * i + 1])],
    selected: () => selected,
    hovered: () => hovered,
    tooltip: () => (tip.hidden ? null : tip.textContent),
    lastFrameMs: () => lastFrameMs,
    lastTimes: () => lastTimes,
    decorations: () => decorated,
    // Draws one full frame now and waits for it, so that the time includes the GPU's share.
    timeFrame(isMoving) {
      const t0 = performance.now();
      render(!!isMoving);
      renderer.finish();
      return performance.now() - t0;
    },
  };
  document.documentElement.dataset.svlReady = "1";
})();
