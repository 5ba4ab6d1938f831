#!/usr/bin/python3
"""The gallery's browser pictures: the web build in Debian's headless Chromium.

    web_phone.py WEB_DIR OUT_DIR

Serves WEB_DIR (scripts/web.sh build makes build/web) on a free loopback port and opens
it as a phone, 390x844 CSS pixels with touch at device pixel ratio 3, then writes:
  web-phone-splash.png     the splash, logo shown
  web-phone-steering.png   a finger down after the splash, dragging the ball right
  web-phone-relaunch.png   the page loaded again: the welcome card of a second launch
Then it loads the page in two landscape windows (844x390 and 1280x800, ratio 1) and
checks that nothing is lit in the black bars beside the game's 9:16 frame (the page's
own controls hidden). Exit status 0 when every picture was written and the bars are black."""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--mute-audio", "--window-size=390,844"]


def browser(profile):
    opts = webdriver.ChromeOptions()
    opts.binary_location = "/usr/bin/chromium"
    for flag in FLAGS + ["--user-data-dir=" + profile] + (["--no-sandbox"] if os.geteuid() == 0 else []):
        opts.add_argument(flag)
    opts.add_experimental_option("mobileEmulation",
                                 {"deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3, "touch": True}})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
    driver.set_script_timeout(120)
    return driver


def until(driver, script, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


def game_time_at_least(driver, seconds, timeout=60):
    until(driver, "return window.skybounce && window.skybounce.firstFrameMs", 60, "the first frame")
    until(driver, "return window.skybounce.summary().time >= %f" % seconds, timeout, "%.1f s of game time" % seconds)


def save(driver, out, name):
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(driver.get_screenshot_as_png())
    print(path, flush=True)
    return path


def rows(path):
    """The rows of an 8-bit RGB or RGBA PNG (Chromium's screenshots) as bytes, and the pixel size."""
    with open(path, "rb") as f:
        data = f.read()
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][0][:10])
    if depth != 8 or colour not in (2, 6):
        raise RuntimeError(path + ": not an 8-bit RGB(A) picture")
    size = 3 if colour == 2 else 4
    raw, stride, out, prev = zlib.decompress(b"".join(chunks[b"IDAT"])), width * size, [], bytearray(width * size)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, corner = prev[i], prev[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        out.append(bytes(line))
        prev = line
    return out, width, height, size


def lit_in_bars(path):
    """Lit pixels left and right of the 9:16 frame in the middle of a landscape picture."""
    lines, width, height, size = rows(path)
    frame = round(height * 9 / 16)
    x0 = (width - frame) // 2
    lit = 0
    for line in lines:
        for x in list(range(0, max(0, x0 - 1))) + list(range(min(width, x0 + frame + 1), width)):
            lit += any(line[x * size:x * size + 3])
    return lit


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("web_dir")
    ap.add_argument("out_dir")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "serve.py"), args.web_dir,
                               "--port", "0"], stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp(prefix="skybounce-gallery-")
    driver = None
    failed = []
    try:
        url = server.stdout.readline().split(" at ")[-1].strip() + "index.html"
        driver = browser(profile)

        def touch(kind, x=0, y=0):
            points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

        driver.get(url)
        game_time_at_least(driver, 0.8)
        save(driver, args.out_dir, "web-phone-splash.png")
        # A finger through DevTools as the splash lets input through, dragged right and held.
        until(driver, "return window.skybounce.summary().splashFinished", 30, "the end of the splash")
        touch("touchStart", 120, 620)
        for step in range(1, 13):
            touch("touchMove", 120 + 14 * step, 620)
            time.sleep(0.02)
        time.sleep(0.25)
        save(driver, args.out_dir, "web-phone-steering.png")
        touch("touchEnd")
        # Stored progress is written when the page hides or at the next frames; give it a moment.
        time.sleep(1)
        driver.get(url)
        game_time_at_least(driver, 4.3)
        save(driver, args.out_dir, "web-phone-relaunch.png")

        for width, height in ((844, 390), (1280, 800)):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
            driver.get(url + "?dev")  # a phone on its side would be asked to turn; ?dev shows the game
            game_time_at_least(driver, 4.3)
            # The page's own controls are not the game's drawing.
            driver.execute_script("var m = document.getElementById('menu'); if (m) m.style.display = 'none';")
            time.sleep(0.3)
            shot = os.path.join(profile, "landscape.png")
            with open(shot, "wb") as f:
                f.write(driver.get_screenshot_as_png())
            lit = lit_in_bars(shot)
            print("%s %dx%d: %d lit pixels in the bars" % ("ok  " if lit == 0 else "FAIL", width, height, lit))
            if lit:
                failed.append("%dx%d" % (width, height))
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)
    if failed:
        print("web_phone: lit pixels in the bars at " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
