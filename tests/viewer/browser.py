"""Headless Chromium driven over the DevTools protocol, Python's standard library only.

The protocol runs over --remote-debugging-pipe (file descriptors 3 and 4, messages ended by a NUL
byte), so that no port is opened and parallel test runs cannot meet. Each Browser has its own
profile in a temporary folder, removed on close, and every wait has a deadline.
"""

import base64
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class BrowserUnavailable(Exception):
    """Chromium is not installed or does not start: the caller skips, it does not fail."""


class ProtocolError(Exception):
    pass


def find_chromium():
    for candidate in (os.environ.get("SVL_CHROMIUM"), "/usr/bin/chromium",
                      shutil.which("chromium"), shutil.which("chromium-browser")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


class Browser:
    def __init__(self, timeout=30.0, width=1200, height=800):
        exe = find_chromium()
        if exe is None:
            raise BrowserUnavailable("chromium is not installed (scripts/install-deps installs it)")
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="svl-chromium-")
        self.events = []
        self._buffer = b""
        self._next_id = 0
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire_pipes():
            # Copies first: either end may already sit on descriptor 3 or 4.
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [exe, "--headless", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
                # Containers often give /dev/shm a few megabytes, too few for a renderer.
                "--disable-dev-shm-usage",
                # Without a GPU, WebGL runs on SwiftShader, which Chromium asks to be allowed.
                "--enable-unsafe-swiftshader",
                "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        self._log = open(os.path.join(self.profile, "stderr.log"), "wb")
        try:
            self.process = subprocess.Popen(args + ["about:blank"], preexec_fn=wire_pipes,
                                            close_fds=False, stdin=subprocess.DEVNULL,
                                            stdout=self._log, stderr=self._log)
        except OSError as e:
            self._cleanup()
            raise BrowserUnavailable("cannot start %s: %s" % (exe, e))
        finally:
            os.close(to_browser_r)
            os.close(from_browser_w)
        try:
            self.send("Target.setDiscoverTargets", {"discover": True})
        except (ProtocolError, OSError) as e:
            self.close()
            raise BrowserUnavailable("%s does not answer the DevTools protocol: %s" % (exe, e))

    def _post(self, method, params, session):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        return self._next_id

    def send(self, method, params=None, session=None, timeout=None):
        sent = self._post(method, params, session)
        reply = self._wait(lambda m: m.get("id") == sent, timeout)
        if "error" in reply:
            raise ProtocolError("%s: %s" % (method, reply["error"].get("message")))
        return reply.get("result", {})

    def _wait(self, wanted, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            while b"\0" in self._buffer:
                raw, self._buffer = self._buffer.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message and wanted(message):
                    return message
                if "method" in message:
                    self.events.append(message)
                    # A dialog blocks the page and every request to it: close it at once, and
                    # leave it in the events for Page.problems() to report.
                    if message["method"] == "Page.javascriptDialogOpening":
                        self._post("Page.handleJavaScriptDialog", {"accept": False},
                                   message.get("sessionId"))
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProtocolError("no answer from the browser in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise ProtocolError("the browser closed the connection")
                self._buffer += chunk

    def pump(self, seconds):
        """Collects events for a while, for things that happen without a request."""
        try:
            self._wait(lambda m: False, seconds)
        except ProtocolError as e:
            if "in time" not in str(e):
                raise

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})
        page = Page(self, session["sessionId"])
        for domain in ("Runtime", "Page", "Log", "Network"):
            page.call(domain + ".enable")
        page.call("Page.navigate", {"url": url})
        return page

    def close(self):
        try:
            if self.process.poll() is None:
                try:
                    self.send("Browser.close", timeout=5)
                except (ProtocolError, OSError):
                    pass
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait(timeout=10)
        finally:
            self._cleanup()

    def _cleanup(self):
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        if hasattr(self, "_log"):
            self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, params=None, timeout=None):
        return self.browser.send(method, params, self.session, timeout)

    def evaluate(self, expression, timeout=None):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise ProtocolError("page threw: %s" % text)
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20.0, interval=0.05, give_up=None):
        """Polls until `expression` is truthy; give_up() returning something stops it early."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            reason = give_up() if give_up else None
            if reason:
                raise ProtocolError("gave up waiting for %s: %s" % (expression, reason))
            if time.monotonic() > deadline:
                raise ProtocolError("timed out waiting for %s" % expression)
            time.sleep(interval)

    def problems(self):
        """What the page said went wrong: console errors, exceptions, dialogs, network use."""
        found = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console.%s: %s" % (params["type"], " ".join(
                    str(a.get("value", a.get("description"))) for a in params.get("args", []))))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                found.append("exception: %s" % (details.get("exception", {}).get("description")
                                                or details.get("text")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append("log: %s" % params["entry"].get("text"))
            elif method == "Page.javascriptDialogOpening":
                found.append("dialog: %s" % params.get("message"))
            elif method == "Network.requestWillBeSent":
                url = params["request"]["url"]
                if not url.startswith(("file:", "data:", "about:")):
                    found.append("network request: %s" % url)
        return found

    def mouse(self, kind, x, y, **extra):
        params = {"type": kind, "x": x, "y": y}
        params.update(extra)
        self.call("Input.dispatchMouseEvent", params)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=1)
        self.mouse("mouseReleased", x, y, button="left", buttons=0, clickCount=1)

    def key(self, key, code=None, key_code=0):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code or key,
                                                 "windowsVirtualKeyCode": key_code})

    def type_text(self, text):
        self.call("Input.insertText", {"text": text})

    def screenshot(self, scale=1.0):
        """The viewport as PNG; a scale below 1 makes it cheap to decode here."""
        size = self.evaluate("[innerWidth, innerHeight]")
        clip = {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": scale}
        data = self.call("Page.captureScreenshot", {"format": "png", "clip": clip},
                         timeout=60)["data"]
        return base64.b64decode(data)


def png_pixels(png):
    """Width, height and rows of (r, g, b) tuples of an 8-bit, non-interlaced RGB or RGBA PNG."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout %r" % (header,))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                best = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + best) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows
