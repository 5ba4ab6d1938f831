#!/usr/bin/env python3
"""Plays the web build in Debian's headless Chromium as a phone, driven by Selenium,
with real touches (DevTools' Input.dispatchTouchEvent, as a finger's reach the page).

    browser_test.py WEB_DIR [--dpr R] [--shots DIR]

Serves WEB_DIR itself (web/serve.py's handler, plus answers the test chooses and
a collector) and opens it as a 390x844 touch phone at device pixel ratio R (1 by
default: headless Chromium draws WebGL in software, and a ratio of 3 is nine times
the pixels; --shots takes the phone screenshots at ratio 3). Four launches:

  play     the splash, then the game; nothing of the page over the canvas; a
           press and drag steers the ball; the continue offer and its "No
           thanks"; the gear and the sound toggle tapped, the stored value kept
           over a reload; the full-screen toggle tapped (asked inside the tap's
           touchend, its picture following the page's state) and the page grown
           under a held finger (the letterbox kept, steering on in the same run); every button at least 44 CSS px; vibration only while
           the toggle is on; the game steps with every animation frame; a hidden
           tab stops game time; the journal reaches the collector (and nothing
           offers a download); a damaged remote-config cache; a killed browser;
           then, with the server gone, a relaunch from the offline copy at
           device pixel ratio 3.
  answers  the settings and the config answering with an HTML page: play goes
           on, with the lines that say so; a page without the Fullscreen API
           offers no full-screen toggle.
  vibration  the autopilot's streaks vibrate until the toggle is off; an
           installed app shown standalone offers no full-screen toggle.
  abort    a module that stops shows a message with a reload button.

Every "Error:" line of the game and every uncaught exception or console error
fails the test unless the launch expects it. Prints its frame time over 600
frames, the time to the first game frame and the compressed transfer sizes.
Exit status 0 when every check passed."""
import argparse
import functools
import gzip
import http.server
import importlib.util
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []

# Lines the game logs at error level in every launch, by design.
ALWAYS = [r"\] Error: AdsMediation: Interstitial, State: \w+, Tag: \w+, Network: \w+"]


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def step(what, fn, *args):
    """Runs one part of a launch; an exception is a failure of that part, and the rest goes on."""
    try:
        return fn(*args)
    except Exception as e:  # noqa: BLE001 (a broken page answers with any kind)
        check(False, "%s: %s" % (what, str(e).strip().splitlines()[0] if str(e).strip() else type(e).__name__))
        return None


# ---- the server ----

def load_serve():
    spec = importlib.util.spec_from_file_location("serve", os.path.join(HERE, "..", "..", "web", "serve.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Server:
    """The web build on a free loopback port; some paths answer what the test says, and
    POST /collect keeps what the page sends."""

    def __init__(self, web_dir):
        serve = load_serve()
        owner = self
        self.answers = {}  # path -> (status, content type, body)
        self.collected = []

        class Handler(serve.Handler):
            def send_head(self):
                answer = owner.answers.get(self.path.split("?")[0])
                if not answer:
                    return super().send_head()
                status, kind, body = answer
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return None

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                if self.path != "/collect":
                    self.send_error(404)
                    return
                owner.collected.append((self.headers.get("Content-Type", ""), body.decode("utf-8", "replace")))
                self.send_response(204)
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=web_dir))
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.thread:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.thread = None


# ---- the browser ----

def start_browser(profile, dpr):
    opts = webdriver.ChromeOptions()
    opts.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    flags = ["--headless=new", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--window-size=390,844", "--mute-audio"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to sandbox as root
    for f in flags:
        opts.add_argument(f)
    phone = {"width": 390, "height": 844, "pixelRatio": dpr, "touch": True}
    opts.add_experimental_option("mobileEmulation", {"deviceMetrics": phone})
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=opts)
    driver.set_script_timeout(60)
    # Counts the page's vibration calls (the phone's motor is not there to feel).
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.__vibrations = [];
        if (navigator.vibrate) {
          var real = navigator.vibrate.bind(navigator);
          navigator.vibrate = function (p) { window.__vibrations.push(p); return real(p); };
        }"""})
    return driver


def kill_browser(driver, profile):
    """SIGKILL for the browser that holds the profile: nothing gets to run on the way out."""
    pid = int(os.readlink(os.path.join(profile, "SingletonLock")).rsplit("-", 1)[1])
    os.kill(pid, signal.SIGKILL)
    try:
        driver.quit()
    except Exception:  # noqa: BLE001
        pass


class Console:
    """The page's console, read as the launch goes; at the end every game "Error:" line and
    every console error must be one the launch expected."""

    def __init__(self, driver, name):
        self.driver, self.name, self.lines, self.expected = driver, name, [], list(ALWAYS)

    def read(self):
        try:
            for e in self.driver.get_log("browser"):
                self.lines.append((e["level"], e["message"]))
        except Exception:  # noqa: BLE001 (a killed browser has no log)
            pass

    def expect(self, pattern):
        self.expected.append(pattern)

    def count(self, pattern):
        self.read()
        return sum(1 for _, m in self.lines if re.search(pattern, m))

    def finish(self):
        self.read()
        try:
            self.lines += [("SEVERE", "uncaught: " + e) for e in self.driver.execute_script(
                "return window.skybounce ? window.skybounce.errors : []")]
        except Exception:  # noqa: BLE001
            pass
        bad = [m for level, m in self.lines
               if (level == "SEVERE" or "] Error:" in m) and not any(re.search(p, m) for p in self.expected)]
        check(not bad, "%s: no unexpected error line or exception" % self.name +
              "".join("\n      " + m[:300] for m in bad[:6]))


def touch(driver, kind, x=None, y=None):
    points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y, "id": 1}]
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def tap(driver, x, y):
    touch(driver, "touchStart", x, y)
    time.sleep(0.05)
    touch(driver, "touchEnd")


def wait_for(driver, script, timeout, step_s=0.1):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = driver.execute_script(script)
        except Exception:  # noqa: BLE001 (the page is still loading)
            value = None
        if value:
            return value
        time.sleep(step_s)
    return None


def summary(driver):
    return driver.execute_script("return window.skybounce.summary()")


def buttons(driver):
    return {b["name"]: b for b in driver.execute_script("return window.skybounce.buttons()")}


def button(driver, name, timeout=5):
    """The named button once it is on the screen, still (not sliding), and a tap reaches it."""
    end, last = time.time() + timeout, None
    while time.time() < end:
        b = step_quiet(lambda: buttons(driver).get(name))
        if b and b["interactable"] and b["y"] >= 0 and b["x"] >= 0 and b["x"] + b["width"] <= 391:
            if b == last:
                return b
            last = b
        else:
            last = None
        time.sleep(0.15)
    raise RuntimeError("no %s on the screen" % name)


def step_quiet(fn):
    try:
        return fn()
    except Exception:  # noqa: BLE001
        return None


def tap_button(driver, b):
    tap(driver, b["x"] + b["width"] / 2, b["y"] + b["height"] / 2)


def open_settings(driver):
    """Taps the gear and waits for the panel's toggles to slide out from under it."""
    tap_button(driver, button(driver, "SettingsButton"))
    time.sleep(0.3)
    button(driver, "SettingsButton")  # a tap reaches it again once the panel is open


def first_frame(driver, timeout=30):
    return wait_for(driver, "return window.skybounce && window.skybounce.firstFrameMs", timeout)


def keeps_running(driver, what, seconds=8):
    before = summary(driver)["frames"]
    time.sleep(seconds)
    after = summary(driver)["frames"]
    check(after > before + 30, "%s: the game still runs %d s later (frames %d -> %d)" % (what, seconds, before, after))


# ---- pictures ----

def decode_png(data):
    """RGB(A) 8-bit non-interlaced PNG, as Chromium writes screenshots: (width, height, channels, rows)."""
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color in (2, 6) and interlace == 0, "unexpected PNG format"
            ch = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * ch, [], bytearray(w * ch)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b, c = prev[i], prev[i - ch] if i >= ch else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, ch, rows


def region_colours(shot, top, bottom):
    """Distinct colours (coarsened) in a horizontal band given as fractions of the height."""
    w, h, ch, rows = shot
    seen = set()
    for y in range(int(h * top), int(h * bottom), 7):
        row = rows[y]
        for x in range(0, w, 7):
            seen.add(tuple(v >> 4 for v in row[x * ch:x * ch + 3]))
    return len(seen)


class Shots:
    def __init__(self, folder):
        self.folder = folder
        if folder:
            os.makedirs(folder, exist_ok=True)

    def take(self, driver, name, decode=False):
        """Saves web-phone-NAME.png (NAME None: only looked at); the picture when decode is set."""
        if not (self.folder and name) and not decode:
            return None
        png = driver.get_screenshot_as_png()
        if self.folder and name:
            with open(os.path.join(self.folder, "web-phone-%s.png" % name), "wb") as f:
                f.write(png)
        return decode_png(png) if decode else None


def transfer_sizes(web_dir):
    sizes = {}
    for root, _, files in os.walk(web_dir):
        for name in files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, web_dir)
            if rel.startswith("assets" + os.sep):
                continue  # the served remote answers: a few hundred bytes, not part of a launch's files
            with open(path, "rb") as f:
                data = f.read()
            sizes[rel] = (len(data), len(gzip.compress(data, 6)) if not rel.endswith(".png") else len(data))
    return sizes


# ---- the launches ----

OVERLAP = """
    var c = document.getElementById('canvas').getBoundingClientRect(), over = [];
    document.querySelectorAll('body *').forEach(function (el) {
      if (el.id === 'canvas' || el.tagName === 'SCRIPT' || el.tagName === 'STYLE') return;
      var s = getComputedStyle(el), r = el.getBoundingClientRect();
      if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0 || !r.width || !r.height) return;
      if (r.right > c.left && r.left < c.right && r.bottom > c.top && r.top < c.bottom)
        over.push((el.id ? '#' + el.id : el.tagName.toLowerCase()) + ' ' + Math.round(r.width) + 'x' + Math.round(r.height));
    });
    return over;"""


# Every requestFullscreen call with the event it came from (browsers grant it only inside a tap's).
FULLSCREEN_ASKS = """
    window.__fullscreenAsks = [];
    var ask = Element.prototype.requestFullscreen;
    if (ask) Element.prototype.requestFullscreen = function () {
      window.__fullscreenAsks.push(window.event ? window.event.type : null);
      return ask.apply(this, arguments);
    };"""

# An installed app shown standalone (as the manifest's display asks, where full screen is not
# to be had), and a browser without the Fullscreen API (an iPhone's).
STANDALONE = """
    (function () {
      var real = window.matchMedia;
      window.matchMedia = function (q) {
        if (!/display-mode:\\s*standalone/.test(q)) return real.call(window, q);
        var m = real.call(window, 'all');
        return { matches: true, media: q, addListener: m.addListener.bind(m), removeListener: m.removeListener.bind(m),
                 addEventListener: m.addEventListener.bind(m), removeEventListener: m.removeEventListener.bind(m) };
      };
    })();"""
NO_FULLSCREEN_API = """
    ['requestFullscreen', 'webkitRequestFullscreen'].forEach(function (n) {
      Object.defineProperty(Element.prototype, n, { value: undefined, configurable: true });
    });
    ['fullscreenEnabled', 'webkitFullscreenEnabled'].forEach(function (n) {
      Object.defineProperty(Document.prototype, n, { get: function () { return false; }, configurable: true });
    });"""


def no_full_screen_toggle(driver, where):
    open_settings(driver)
    shown = sorted(buttons(driver))
    check("SoundButton" in shown and "FullScreenButton" not in shown,
          "%s: the settings panel offers no full-screen toggle (%s)" % (where, ", ".join(shown)))


SHOWS = "return window.skybounce.buttons().some(function (b) { return b.name === '%s' && b.picture === '%s'; })"


def dark_rows(shot, first, last):
    """Whether every pixel of the rows first..last (inclusive) is black."""
    w, h, ch, rows = shot
    return all(max(rows[y][x * ch:x * ch + 3]) < 8 for y in range(first, last + 1) for x in range(0, w, 3))


def full_screen(driver, args, shots, console):
    """The settings panel's full-screen toggle in a browser tab: a finger's tap asks the browser
    inside the tap's own event; the toggle shows the state, also after the browser's own way
    out; when the page then grows (a phone's bars going away) the canvas keeps the game's
    letterbox, and a finger held through the change steers on in the same run."""
    toggle = button(driver, "FullScreenButton")
    shots.take(driver, "settings")
    runs = len(summary(driver)["runs"])
    tap_button(driver, toggle)
    on = wait_for(driver, "return document.fullscreenElement === document.documentElement", 3)
    asks = driver.execute_script("return window.__fullscreenAsks")
    check(bool(on) and asks == ["touchend"],
          "a tap on the full-screen toggle puts the page in full screen, asked inside the tap's touchend (%s)" % asks)
    check(wait_for(driver, SHOWS % ("FullScreenButton", "fullscreen_on"), 3) is not None, "the toggle then shows full screen on")
    driver.execute_script("document.exitFullscreen()")  # what the browser's back or Esc does
    check(wait_for(driver, SHOWS % ("FullScreenButton", "fullscreen_off"), 3) is not None,
          "leaving full screen the browser's way turns the toggle off")
    tap_button(driver, button(driver, "FullScreenButton"))
    check(wait_for(driver, "return !!document.fullscreenElement", 3) is not None, "a second tap goes full screen again")
    # Headless Chromium as a phone logs this for touches low on a full-screen page (today's build
    # too, put in full screen by script); the touch still reaches the game, as the steering shows.
    console.expect(r"Ignored attempt to cancel a touchstart event with cancelable=false")

    # The finger down, the page grows by 56 px, the finger goes on to the right.
    dpr, tall = args.dpr, 900
    before = summary(driver)
    touch(driver, "touchStart", 120, 620)
    for i in range(1, 6):
        touch(driver, "touchMove", 120 + 18 * i, 620)
        time.sleep(0.016)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": tall, "deviceScaleFactor": dpr, "mobile": True})
    try:
        size = wait_for(driver, "var c = document.getElementById('canvas'); "
                                "return c.height === %d && [c.width, c.height];" % round(tall * dpr), 3)
        for i in range(6, 11):
            touch(driver, "touchMove", 120 + 18 * i, 620)
            time.sleep(0.016)
        steered = summary(driver)
        picture = step_quiet(lambda: decode_png(driver.get_screenshot_as_png()))
        touch(driver, "touchEnd")
        check(size == [round(390 * dpr), round(tall * dpr)], "the canvas follows the page's new size (%s)" % size)
        check(steered["firstTouch"] and len(steered["runs"]) == runs and steered["ballX"] > before["ballX"] + 0.1,
              "a finger held while the page grows steers on in the same run (x %.2f -> %.2f, runs %d -> %d)" %
              (before["ballX"], steered["ballX"], runs, len(steered["runs"])))
        if picture:
            bar = round((tall - 844) / 2 * dpr)
            h = picture[1]
            check(dark_rows(picture, 0, bar - 3) and dark_rows(picture, h - bar + 2, h - 1) and
                  not dark_rows(picture, bar + 2, bar + 6),
                  "the game keeps its aspect in the taller page: black bars of %d px above and below" % bar)
        keeps_running(driver, "full screen", 2)
    finally:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": dpr, "mobile": True})
        driver.execute_script("if (document.fullscreenElement) document.exitFullscreen()")
    

def play(server, args, shots, figures):
    profile = tempfile.mkdtemp(prefix="skybounce-chromium-")
    driver = start_browser(profile, args.dpr)
    console = Console(driver, "play")
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FULLSCREEN_ASKS})
    # A studio's collector (here the test server's) named in the game's settings, before main runs.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        (function () {
          var m;
          Object.defineProperty(window, 'Module', { configurable: true, get: function () { return m; }, set: function (v) {
            if (v && v !== m) v.onRuntimeInitialized = function () {
              var path = '/assets/GameSettings.json', s = JSON.parse(FS.readFile(path, { encoding: 'utf8' }));
              s.Analytics = Object.assign(s.Analytics || {}, { CollectorUrl: location.origin + '/collect' });
              FS.writeFile(path, JSON.stringify(s));
            };
            m = v;
          }});
        })();"""})
    url = server.url + "index.html"
    try:
        driver.get(url)
        check(first_frame(driver) is not None, "play: the game draws a first frame")
        figures["first"] = driver.execute_script(
            "return window.skybounce.firstFrameMs - performance.timing.navigationStart + performance.timeOrigin")
        s = summary(driver)
        check(s.get("splashFinished") is False, "the splash shows at start")
        splash = shots.take(driver, None, decode=True)  # the gallery's web_phone.py pictures the splash
        check(region_colours(splash, 0.3, 0.7) >= 2, "the splash draws (middle of the screen is not blank)")
        check(s["prefs"].get("GameLaunchCount") == 1, "first launch stores launch count 1")

        # Once the splash is over the canvas is the whole page.
        check(wait_for(driver, "return window.skybounce.summary().splashFinished", 15) is not None, "the splash ends")
        over = step("overlap", driver.execute_script, OVERLAP)
        check(over == [], "no element of the page over the canvas after the splash%s" % (": %s" % over if over else ""))
        welcome = shots.take(driver, "welcome", decode=True)

        # A finger: press and drag right (the ball falls off within a second unless steered).
        before = summary(driver)
        touch(driver, "touchStart", 120, 620)
        for i in range(1, 11):
            touch(driver, "touchMove", 120 + 18 * i, 620)
            time.sleep(0.016)
        steered = summary(driver)
        run = shots.take(driver, "run", decode=True)
        touch(driver, "touchEnd")
        check(not before["firstTouch"] and before["ballActive"],
              "the ball is in play, waiting for the first touch, when the splash ends")
        check(steered["firstTouch"], "a touch after the splash starts steering")
        check(steered["ballX"] > before["ballX"] + 0.1,
              "a drag to the right moves the ball right (x %.2f -> %.2f)" % (before["ballX"], steered["ballX"]))
        if run:
            check(region_colours(run, 0.0, 0.1) >= 3, "the game draws its HUD (top band)")
            check(region_colours(run, 0.1, 0.9) >= 3, "the game draws platforms and the ball (middle)")

        # Steered off the platforms the ball falls: the continue offer, then "No thanks" by a tap.
        # The finger drags to one side and holds, then to the other, until the ball misses.
        def fall():
            touch(driver, "touchStart", 195, 620)
            x, end = 195, time.time() + 40
            while time.time() < end:
                for goal in (10, 380):
                    for i in range(1, 11):
                        touch(driver, "touchMove", x + (goal - x) * i / 10, 620)
                        time.sleep(0.016)
                    x = goal
                    held = time.time() + 2.5
                    while time.time() < held:
                        if "NoThanksButton" in (step_quiet(lambda: buttons(driver)) or {}):
                            touch(driver, "touchEnd")
                            return
                        time.sleep(0.2)
            touch(driver, "touchEnd")

        def decline():
            fall()
            offer = button(driver, "NoThanksButton")
            shots.take(driver, "continue")
            small = ["%s %.0fx%.0f" % (n, b["width"], b["height"]) for n, b in buttons(driver).items()
                     if b["interactable"] and (b["width"] < 44 or b["height"] < 44)]
            check(not small, "the continue offer's buttons are at least 44x44 CSS px%s" % (": %s" % small if small else ""))
            runs = len(summary(driver)["runs"])
            tap_button(driver, offer)
            check(wait_for(driver, "return window.skybounce.summary().runs.length > %d" % runs, 10) is not None,
                  "a tap on \"No thanks\" ends the run and a new one starts")
        step("the continue offer", decline)

        # The gear, then the sound toggle: the stored value follows.
        def settings():
            button(driver, "SettingsButton")
            small = ["%s %.0fx%.0f" % (n, b["width"], b["height"]) for n, b in buttons(driver).items()
                     if b["interactable"] and (b["width"] < 44 or b["height"] < 44)]
            open_settings(driver)
            sound = button(driver, "SoundButton")
            small += ["%s %.0fx%.0f" % (n, b["width"], b["height"]) for n, b in buttons(driver).items()
                      if b["interactable"] and (b["width"] < 44 or b["height"] < 44)]
            check(not small, "the HUD's and the settings panel's buttons are at least 44x44 CSS px%s" %
                  (": %s" % small if small else ""))
            tap_button(driver, sound)
            check(wait_for(driver, "return window.skybounce.summary().prefs['sound on'] === 0", 5) is not None,
                  "a tap on the gear, then on the sound toggle, stores sound off")
        step("the settings panel", settings)
        step("full screen", full_screen, driver, args, shots, console)

        # The next fall: "Continue" plays the house video, whose buttons are fingers' size too.
        def video():
            fall()
            console.expect(r"\] Error: AdsManager-ShowRewardVideo\(\): Showing an HeyZap reward video")  # by design
            tap_button(driver, buttons(driver)["ContinueButton"])  # it pulses: no waiting for it to be still
            skip = button(driver, "Skip")
            small = ["%s %.0fx%.0f" % (n, b["width"], b["height"]) for n, b in buttons(driver).items()
                     if b["interactable"] and (b["width"] < 44 or b["height"] < 44)]
            check(not small, "the house video's buttons are at least 44x44 CSS px%s" % (": %s" % small if small else ""))
            tap_button(driver, skip)
            check(wait_for(driver, "return !window.skybounce.buttons().some(function (b) { return b.name === 'Skip'; })", 5)
                  is not None, "a tap on \"Skip\" ends the house video")
        step("the house video", video)

        # The page keeps drawing: frame time over 600 animation frames.
        def frames():
            frames_before = summary(driver)["frames"]
            deltas = driver.execute_async_script("""
                var done = arguments[0], out = [], last = null;
                function tick(t) { if (last !== null) out.push(t - last); last = t;
                                   if (out.length < 600) requestAnimationFrame(tick); else done(out); }
                requestAnimationFrame(tick);""")
            frames_after = summary(driver)["frames"]
            deltas.sort()
            figures["median"], figures["p95"] = deltas[len(deltas) // 2], deltas[int(len(deltas) * 0.95)]
            check(frames_after - frames_before >= 590, "the game stepped with every animation frame (%d)" %
                  (frames_after - frames_before))
        step("frames", frames)

        # A hidden tab: no game time passes, and the journal goes out at once.
        def hidden():
            game = driver.current_window_handle
            sent = len(server.collected)
            # A line of the test's own joins whatever the game's journal has waiting (the page
            # sends lines that have waited half a minute, so there may be none of the game's).
            waiting = driver.execute_script("""if (!Module.sbJournal) return -1;
                Module.sbJournal.push('{"test": "hidden-tab"}'); return Module.sbJournal.queue.length;""")
            # Game time when the tab hides and two frames after it shows again.
            driver.execute_script("""
                window.__away = {};
                document.addEventListener('visibilitychange', function () {
                  if (document.hidden) { window.__away.hidden = window.skybounce.summary().time; return; }
                  requestAnimationFrame(function () { requestAnimationFrame(function () {
                    window.__away.shown = window.skybounce.summary().time; }); });
                });""")
            driver.switch_to.new_window("tab")
            time.sleep(2)
            driver.switch_to.window(game)
            driver.execute_cdp_cmd("Page.bringToFront", {})
            away = wait_for(driver, "return window.__away.shown !== undefined && window.__away", 5) or {}
            passed = away.get("shown", 99) - away.get("hidden", 0)
            check(0 <= passed < 0.1, "a hidden tab stops game time (%.3f s of game time from hiding to two frames "
                                     "after showing, 2 s apart)" % passed)
            left = driver.execute_script("return Module.sbJournal ? Module.sbJournal.queue.length : -1")
            bodies = [body for _, body in server.collected[sent:]]
            posted = sum(body.count("\n") for body in bodies)
            check(waiting > 0 and posted >= waiting and any('"hidden-tab"' in body for body in bodies),
                  "hiding the tab sends the waiting journal lines to the collector (%d waiting, %d sent, %d since)" %
                  (waiting, posted, left))
        step("hidden tab", hidden)

        def journal():
            journal_text = driver.execute_script("return window.skybounce.journal()")
            check("OnAppLaunch" in journal_text, "the analytics journal is readable in the page")
            got = "".join(body for _, body in server.collected)
            kinds = {kind for kind, _ in server.collected}
            check("OnAppLaunch" in got and kinds == {"application/x-ndjson"},
                  "the collector received the journal's lines (%d posts, %s)" % (len(server.collected), sorted(kinds)))
            offers = driver.execute_script("""return Array.from(document.querySelectorAll('a[download], button'))
                .filter(function (el) { return el.offsetParent !== null; }).map(function (el) { return el.id; });""")
            check(offers == [], "no control of the page shows without ?dev (%s)" % offers)
        step("journal", journal)

        check(wait_for(driver, "return window.skybounce.summary().remoteSettingsFromServer", 15) is not None,
              "remote settings arrive from the server")

        # Stored values survive a reload; the offline copy is in place by then.
        check(wait_for(driver, "return window.skybounce.saved()", 10) is True, "progress is written to IndexedDB")
        console.read()
        driver.refresh()
        first_frame(driver)
        s = step("after a reload", summary, driver) or {"prefs": {}}
        check(s["prefs"].get("GameLaunchCount") == 2, "launch count 2 after a reload")
        check(s["prefs"].get("sound on") == 0, "sound is still off after the reload")
        check(wait_for(driver, "return !!navigator.serviceWorker.controller", 10) is not None,
              "the reloaded page runs under the offline worker")

        # A new build (here: the same files under another content hash) brings a new cache,
        # which replaces the old one once it is complete.
        def new_build():
            caches = "var done = arguments[0]; caches.keys().then(done, function () { done(null); });"
            old = driver.execute_async_script(caches)
            with open(os.path.join(args.web_dir, "sw.js"), "rb") as f:
                worker = f.read()
            build = re.search(rb"var BUILD = '([0-9a-f]+)'", worker)
            server.answers["/sw.js"] = (200, "text/javascript", worker.replace(build.group(0), b"var BUILD = 'feedc0de'"))
            driver.execute_script("navigator.serviceWorker.getRegistration().then(function (r) { r.update(); })")
            end, now = time.time() + 20, old
            while time.time() < end and now != ["skybounce-feedc0de"]:
                time.sleep(0.25)
                now = driver.execute_async_script(caches)
            del server.answers["/sw.js"]
            check(old == ["skybounce-" + build.group(1).decode()] and now == ["skybounce-feedc0de"],
                  "a new build's worker replaces the cache (%s -> %s)" % (old, now))
        step("a new build", new_build)

        # A damaged remote-config cache: one error line, and play goes on.
        def damaged_cache():
            driver.execute_script("FS.writeFile('/data/remote_config_cache.json', '{\"Config\": [1, 2')")
            wait_for(driver, "return window.skybounce.saved()", 10)
            console.read()
            driver.refresh()
            check(first_frame(driver) is not None, "a damaged cache: the game draws a first frame")
            console.expect(r"\] Error: RemoteConfig: ignoring the corrupt cache")
            keeps_running(driver, "a damaged cache")
            check(console.count(r"\] Error: RemoteConfig: ignoring the corrupt cache") == 1,
                  "a damaged cache: one error line says so")
        step("damaged cache", damaged_cache)

        # The browser killed, the server gone: the offline copy starts the game, here at device
        # pixel ratio 3, with everything stored kept.
        def offline():
            nonlocal driver
            wait_for(driver, "return window.skybounce.saved()", 10)
            console.read()
            kill_browser(driver, profile)
            server.stop()
            driver = start_browser(profile, 3.0)
            console.driver = driver
            driver.get(url)
            check(first_frame(driver) is not None, "offline: the game's first frame comes from the offline copy")
            check(summary(driver)["prefs"].get("GameLaunchCount") == 4, "offline: launch count 4 after the browser was killed")
            size = driver.execute_script("var c = document.getElementById('canvas'); return [c.width, c.height];")
            check(size == [1170, 2532], "offline, at device pixel ratio 3: the canvas is 1170x2532 pixels (%s)" % size)
            wait_for(driver, "return window.skybounce.summary().splashFinished", 15)
            time.sleep(0.5)
            shots.take(driver, "offline")
            # The remote answers cannot come: the game says so and goes on.
            console.expect(r"Failed to load resource: net::ERR_CONNECTION_REFUSED")
            console.expect(r"\] Error: Firebase-Fetch: (Faild\.|Fetch failed for unknown reason)")
            keeps_running(driver, "offline", 3)
        step("offline", offline)
        console.finish()
    finally:
        step_quiet(driver.quit)
        shutil.rmtree(profile, ignore_errors=True)


def answers(server, args):
    """The settings and the config answering with a captive portal's page."""
    portal = b"<!doctype html><html><head><title>Sign in</title></head><body>Sign in to the Wi-Fi</body></html>"
    server.answers = {"/assets/remote/settings.json": (200, "text/html", portal),
                      "/assets/remote/config.json": (200, "text/html", portal)}
    profile = tempfile.mkdtemp(prefix="skybounce-chromium-")
    driver = start_browser(profile, args.dpr)
    console = Console(driver, "answers")
    settings_line = r"\] Warning: RemoteSettings: update failed \(.*settings\.json\): malformed JSON"
    config_line = r"\] Warning: RemoteConfig: fetch failed \(.*config\.json\): malformed JSON"
    console.expect(r"\] Error: Firebase-Fetch: (Faild\.|Fetch failed for unknown reason)")
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": NO_FULLSCREEN_API})
    try:
        driver.get(server.url + "index.html")
        check(first_frame(driver) is not None, "HTML answers: the game draws a first frame")
        keeps_running(driver, "the settings and the config answering HTML")
        check(console.count(settings_line) >= 1, "an HTML settings answer: the line that says so")
        check(console.count(config_line) == 1, "an HTML config answer: one line says so")
        step("no Fullscreen API", no_full_screen_toggle, driver, "a browser without the Fullscreen API")
        console.finish()
    finally:
        server.answers = {}
        step_quiet(driver.quit)
        shutil.rmtree(profile, ignore_errors=True)


def with_arguments(driver, extra):
    """Adds game options to the page's before it starts (a test's only way in); returns the
    script's id, for Page.removeScriptToEvaluateOnNewDocument."""
    return driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        (function () {
          var m;
          Object.defineProperty(window, 'Module', { configurable: true, get: function () { return m; }, set: function (v) {
            if (v && v !== m && v.arguments) v.arguments = v.arguments.concat(%s);
            m = v;
          }});
        })();""" % json.dumps(extra)})["identifier"]


def vibration(server, args):
    """The autopilot plays; its streaks vibrate the phone, until a player switches vibration
    off in the settings panel."""
    profile = tempfile.mkdtemp(prefix="skybounce-chromium-")
    driver = start_browser(profile, args.dpr)
    console = Console(driver, "vibration")

    def autoplay(what):
        script = with_arguments(driver, ["--autoplay"])
        driver.get(server.url + "index.html")
        first_frame(driver)
        wait_for(driver, "return window.skybounce.summary().splashFinished", 15)
        tap(driver, 195, 820)  # a player's touch: browsers vibrate only after one
        end = time.time() + 25
        while time.time() < end and summary(driver)["turboCharges"] < 2:
            time.sleep(0.25)
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
        return summary(driver)["turboCharges"], driver.execute_script("return window.__vibrations.length")
    try:
        charges, shaken = autoplay("on")
        check(charges >= 1 and shaken >= 1,
              "streaks vibrate the phone while vibration is on (%d charges, %d calls)" % (charges, shaken))
        console.read()
        standalone = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STANDALONE})
        driver.get(server.url + "index.html")
        first_frame(driver)
        wait_for(driver, "return window.skybounce.summary().splashFinished", 15)
        step("standalone", no_full_screen_toggle, driver, "an installed app shown standalone")
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": standalone["identifier"]})
        tap_button(driver, button(driver, "VibrationButton"))
        check(wait_for(driver, "return window.skybounce.summary().prefs['vibration on'] === 0", 5) is not None,
              "a tap on the gear, then on the vibration toggle, stores vibration off")
        wait_for(driver, "return window.skybounce.saved()", 10)
        console.read()
        charges, shaken = autoplay("off")
        check(charges >= 1 and shaken == 0,
              "no vibration once the toggle is off (%d charges, %d calls)" % (charges, shaken))
        console.finish()
    finally:
        step_quiet(driver.quit)
        shutil.rmtree(profile, ignore_errors=True)


def aborted(server, args):
    profile = tempfile.mkdtemp(prefix="skybounce-chromium-")
    driver = start_browser(profile, args.dpr)
    console = Console(driver, "abort")
    console.expect(r"Skybounce stopped: a test stop|Aborted\(a test stop\)")
    try:
        driver.get(server.url + "index.html")
        first_frame(driver)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 844, "height": 390, "deviceScaleFactor": args.dpr, "mobile": True,
                                "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        turn = wait_for(driver, "return getComputedStyle(document.getElementById('turn')).display !== 'none' && "
                                "document.getElementById('turn').innerText", 3)
        check(bool(turn), "a phone on its side is asked to turn upright (%r)" % turn)
        t0 = summary(driver)["time"]
        time.sleep(1)
        t1 = summary(driver)["time"]
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": args.dpr, "mobile": True})
        time.sleep(1)
        t2 = summary(driver)["time"]
        check(t1 - t0 < 0.1 and t2 - t1 > 0.5, "the game waits while it is asked to turn, and goes on upright "
              "(game time %.2f s sideways, %.2f s upright, over 1 s each)" % (t1 - t0, t2 - t1))
        driver.execute_script("try { abort('a test stop'); } catch (e) {}")
        box = wait_for(driver, """var b = document.getElementById('reload'), r = b && b.getBoundingClientRect();
                                  return b && b.offsetParent !== null && [r.left, r.top, r.width, r.height];""", 5)
        check(bool(box) and box[2] >= 44 and box[3] >= 44,
              "a stopped module shows a message with a reload button of at least 44x44 CSS px (%s)" % box)
        if box:
            driver.execute_script("window.__before = 1")
            tap(driver, box[0] + box[2] / 2, box[1] + box[3] / 2)
            check(wait_for(driver, "return !window.__before && window.skybounce && window.skybounce.firstFrameMs", 30)
                  is not None, "its reload button starts the game again")
        console.finish()
    finally:
        step_quiet(driver.quit)
        shutil.rmtree(profile, ignore_errors=True)


def validators(web_dir):
    """web/serve.py answers a browser that has the file with "304 Not Modified"."""
    import urllib.error
    import urllib.request
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "web", "serve.py"), web_dir, "--port", "0"],
                            stdout=subprocess.PIPE, text=True)
    try:
        base = proc.stdout.readline().split(" at ")[-1].strip()
        for name in ("skybounce.wasm", "icons/icon-192.png"):
            first = urllib.request.urlopen(urllib.request.Request(base + name, headers={"Accept-Encoding": "gzip"}))
            etag = first.headers.get("ETag")
            first.read()
            try:
                again = urllib.request.urlopen(urllib.request.Request(
                    base + name, headers={"Accept-Encoding": "gzip", "If-None-Match": etag or "-"}))
                status = again.status
            except urllib.error.HTTPError as e:
                status = e.code
            check(bool(etag) and status == 304, "web/serve.py: %s again with its ETag is 304 (%s, %s)" % (name, etag, status))
    finally:
        proc.terminate()
        proc.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("web_dir")
    ap.add_argument("--dpr", type=float, default=1.0, help="device pixel ratio of the phone")
    ap.add_argument("--shots", help="folder for the phone screenshots (taken at device pixel ratio 3)")
    args = ap.parse_args()
    if args.shots:
        args.dpr = 3.0
    shots = Shots(args.shots)
    figures = {}
    server = Server(args.web_dir)
    try:
        step("the HTML answers", answers, server, args)
        step("the stopped module", aborted, server, args)
        step("vibration", vibration, server, args)
        step("play", play, server, args, shots, figures)
    finally:
        server.stop()

    step("validators", validators, args.web_dir)
    sizes = transfer_sizes(args.web_dir)
    data = sizes.get("skybounce.data", (0, 0))
    total = sum(v[1] for v in sizes.values())
    check(data[0] <= 300 * 1024, "skybounce.data is at most 300 KB (%.0f KB)" % (data[0] / 1024))
    check(total <= 2.0 * 1024 * 1024, "everything the page loads is at most 2.0 MB gzip (%.2f MB)" % (total / 1048576))
    if "first" in figures:
        print("navigation to first game frame: %.0f ms" % figures["first"])
    if "median" in figures:
        print("frame time over 600 frames: median %.1f ms, 95th percentile %.1f ms (%.0f frames a second)" %
              (figures["median"], figures["p95"], 1000 / figures["median"] if figures["median"] else 0))
    wasm = sizes.get("skybounce.wasm", (0, 0))
    print("transfer: skybounce.wasm %.0f KB (%.0f KB gzip), skybounce.data %.0f KB (%.0f KB gzip); all files %.0f KB gzip" %
          (wasm[0] / 1024, wasm[1] / 1024, data[0] / 1024, data[1] / 1024, total / 1024))
    if failures:
        print("%d browser check(s) failed" % len(failures))
        return 1
    print("all browser checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
