#!/usr/bin/env python3
"""Plays the web build in Debian's headless Chromium, driven by Selenium.

    browser_test.py WEB_DIR [--dpr R] [--shots DIR]

Serves WEB_DIR on a free loopback port, opens the page as a phone (390x844 CSS
pixels with touch, at device pixel ratio R: 1 by default, because headless
Chromium draws WebGL in software and a ratio of 3 is nine times the pixels;
take the screenshots with --dpr 3) and checks: the splash and then the game
draw (by region), a touch after the splash starts steering and a swipe moves
the ball (read from the run summary the page exposes), progress survives a
reload and a killed browser (launch count), the analytics journal is readable from
the page, no console error, and the page keeps drawing; prints its frame time
over 600 frames, the time from navigation to the first game frame and the
compressed transfer sizes. Exit status 0 when every check passed."""
import argparse
import gzip
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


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


def screenshot(driver, path):
    png = driver.get_screenshot_as_png()
    if path:
        with open(path, "wb") as f:
            f.write(png)
    return decode_png(png)


def wait_for(driver, script, timeout, step=0.1):
    end = time.time() + timeout
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(step)
    return None


def summary(driver):
    return driver.execute_script("return window.skybounce.summary()")


def transfer_sizes(web_dir):
    sizes = {}
    for name in sorted(os.listdir(web_dir)):
        path = os.path.join(web_dir, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                sizes[name] = (os.path.getsize(path), len(gzip.compress(f.read(), 6)))
    icons = os.path.join(web_dir, "icons")
    for name in sorted(os.listdir(icons)):
        sizes["icons/" + name] = (os.path.getsize(os.path.join(icons, name)),) * 2
    return sizes


def start_browser(profile, dpr):
    opts = webdriver.ChromeOptions()
    opts.binary_location = "/usr/bin/chromium"
    flags = ["--headless=new", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
             "--user-data-dir=" + profile, "--window-size=390,844", "--mute-audio"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to sandbox as root
    for f in flags:
        opts.add_argument(f)
    phone = {"width": 390, "height": 844, "pixelRatio": dpr, "touch": True}
    opts.add_experimental_option("mobileEmulation", {"deviceMetrics": phone})
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
    driver.set_script_timeout(120)
    return driver


def kill_browser(driver, profile):
    """SIGKILL for the browser that holds the profile: nothing gets to run on the way out."""
    pid = int(os.readlink(os.path.join(profile, "SingletonLock")).rsplit("-", 1)[1])
    os.kill(pid, signal.SIGKILL)
    try:
        driver.quit()
    except Exception:
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("web_dir")
    ap.add_argument("--dpr", type=float, default=1.0, help="device pixel ratio of the phone")
    ap.add_argument("--shots", help="folder for the phone-size screenshots")
    args = ap.parse_args()
    shots = args.shots
    if shots:
        os.makedirs(shots, exist_ok=True)
    shot = lambda name: os.path.join(shots, name) if shots else None

    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "serve.py"), args.web_dir,
                               "--port", "0"], stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp(prefix="skybounce-chromium-")
    driver = None
    try:
        url = server.stdout.readline().split(" at ")[-1].strip() + "index.html"
        driver = start_browser(profile, args.dpr)
        console = []

        def read_console():
            console.extend(driver.get_log("browser"))

        # First launch: the splash, then the game.
        driver.get(url)
        first = wait_for(driver, "return window.skybounce && window.skybounce.firstFrameMs", 30)
        check(first is not None, "the game draws a first frame")
        nav_to_first = driver.execute_script(
            "return window.skybounce.firstFrameMs - performance.timing.navigationStart + performance.timeOrigin")
        s = summary(driver)
        check(s.get("splashFinished") is False, "the splash shows at start")
        splash = screenshot(driver, shot("splash.png"))
        check(region_colours(splash, 0.3, 0.7) >= 2, "the splash draws (middle of the screen is not blank)")
        check(s["prefs"].get("GameLaunchCount") == 1, "first launch stores launch count 1")

        # The ball falls off within a second of the splash unless steered, and the driver's
        # round trips are slow: the page itself presses as the splash ends and drags
        # to the right, one step an animation frame, with the finger kept down.
        moved = driver.execute_async_script("""
            var done = arguments[0], canvas = document.getElementById('canvas'), game = window.skybounce;
            function fire(type, x, y) {
              var t = new Touch({identifier: 7, target: canvas, clientX: x, clientY: y});
              var held = type === 'touchend' ? [] : [t];
              canvas.dispatchEvent(new TouchEvent(type, {touches: held, targetTouches: held, changedTouches: [t],
                                                         bubbles: true, cancelable: true}));
            }
            window.skybounceLift = function () { fire('touchend', 300, 620); };
            function waitForSplash() {
              var before = game.summary();
              if (!before.splashFinished) return requestAnimationFrame(waitForSplash);
              fire('touchstart', 120, 620);
              var step = 0;
              (function drag() {
                fire('touchmove', 120 + 18 * ++step, 620);
                if (step < 10) return requestAnimationFrame(drag);
                done({before: before, after: game.summary()});
              })();
            }
            waitForSplash();""")
        before, steered = moved["before"], moved["after"]
        game = screenshot(driver, shot("game.png"))
        driver.execute_script("window.skybounceLift()")
        check(not before["firstTouch"] and before["ballActive"],
              "the ball is in play, waiting for the first touch, when the splash ends")
        check(steered["firstTouch"], "a press after the splash starts steering")
        check(steered["ballX"] > before["ballX"] + 0.1,
              "a drag to the right moves the ball right (x %.2f -> %.2f)" % (before["ballX"], steered["ballX"]))
        check(region_colours(game, 0.0, 0.1) >= 3, "the game draws its HUD (top band)")
        check(region_colours(game, 0.1, 0.9) >= 3, "the game draws platforms and the ball (middle)")
        check(region_colours(splash, 0.0, 0.1) != region_colours(game, 0.0, 0.1) or
              splash[3][len(splash[3]) // 2] != game[3][len(game[3]) // 2], "the game's frame differs from the splash")

        # The analytics journal is readable from the page.
        journal = driver.execute_script("return window.skybounce.journal()")
        check('"OnAppLaunch"' in journal or "OnAppLaunch" in journal, "the analytics journal is readable in the page")

        # Remote settings and config arrive from the serving origin without holding a frame.
        fetched = wait_for(driver, "return window.skybounce.summary().remoteSettingsFromServer", 15)
        check(bool(fetched), "remote settings arrive from the server")

        # The page keeps drawing: frame time over 600 animation frames.
        frames_before = summary(driver)["frames"]
        deltas = driver.execute_async_script("""
            var done = arguments[0], out = [], last = null;
            function tick(t) { if (last !== null) out.push(t - last); last = t;
                               if (out.length < 600) requestAnimationFrame(tick); else done(out); }
            requestAnimationFrame(tick);""")
        frames_after = summary(driver)["frames"]
        deltas.sort()
        median, p95 = deltas[len(deltas) // 2], deltas[int(len(deltas) * 0.95)]
        check(frames_after - frames_before >= 590, "the game stepped with every animation frame (%d)" %
              (frames_after - frames_before))

        # Progress survives a reload and a killed browser.
        check(wait_for(driver, "return window.skybounce.saved()", 10) is True, "progress is written to IndexedDB")
        read_console()
        driver.refresh()
        wait_for(driver, "return window.skybounce && window.skybounce.firstFrameMs", 30)
        check(summary(driver)["prefs"].get("GameLaunchCount") == 2, "launch count 2 after a reload")
        wait_for(driver, "return window.skybounce.saved()", 10)
        read_console()
        kill_browser(driver, profile)
        driver = start_browser(profile, args.dpr)
        driver.get(url)
        wait_for(driver, "return window.skybounce && window.skybounce.firstFrameMs", 30)
        check(summary(driver)["prefs"].get("GameLaunchCount") == 3, "launch count 3 after the browser was killed")
        screenshot(driver, shot("relaunch.png"))
        read_console()

        errors = [e["message"] for e in console if e["level"] == "SEVERE"]
        errors += driver.execute_script("return window.skybounce.errors")
        check(not errors, "no console error" + ("".join("\n      " + e for e in errors[:5]) if errors else ""))

        sizes = transfer_sizes(args.web_dir)
        wasm = sizes["skybounce.wasm"]
        total = sum(v[1] for v in sizes.values())
        print("navigation to first game frame: %.0f ms" % nav_to_first)
        print("frame time over 600 frames: median %.1f ms, 95th percentile %.1f ms (%.0f frames a second)" %
              (median, p95, 1000 / median if median else 0))
        print("transfer: skybounce.wasm %.0f KB (%.0f KB gzip); all files %.0f KB gzip" %
              (wasm[0] / 1024, wasm[1] / 1024, total / 1024))
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d browser check(s) failed" % len(failures))
        return 1
    print("all browser checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
