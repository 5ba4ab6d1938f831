#!/usr/bin/env python3
"""Audits the web build with Lighthouse (npm lighthouse@12.2.3, installed under
build/lighthouse/, never into the source tree) driving Debian's Chromium as a
phone (Lighthouse's mobile defaults: a slow 4G link and a 4x slower processor,
simulated).

    lighthouse.py WEB_DIR [--runs N] [--gate CATEGORIES] [--out DIR]

Serves WEB_DIR on a free loopback port, runs N audits (3 by default) and takes
each category's median. The categories named by --gate (comma-separated;
default: all four) must score at least 0.95; the others are printed only.
Without npm or the registry the audit is skipped (exit 0, one line says so).
Exit status 1 when a gated category scores lower."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

VERSION = "12.2.3"
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
METRICS = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index",
           "cumulative-layout-shift"]
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def install(prefix):
    """The pinned Lighthouse under prefix; None (with the reason printed) when npm cannot get it."""
    binary = os.path.join(prefix, "node_modules", ".bin", "lighthouse")
    manifest = os.path.join(prefix, "node_modules", "lighthouse", "package.json")
    try:
        with open(manifest) as f:
            if json.load(f).get("version") == VERSION:
                return binary
    except (OSError, ValueError):
        pass
    npm = shutil.which("npm")
    if not npm:
        print("Lighthouse skipped: no npm on this machine")
        return None
    os.makedirs(prefix, exist_ok=True)
    done = subprocess.run([npm, "install", "--prefix", prefix, "--no-audit", "--no-fund", "--loglevel=error",
                           "--no-save", "lighthouse@" + VERSION], capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(binary):
        print("Lighthouse skipped: npm could not install lighthouse@%s (%s)" %
              (VERSION, (done.stderr.strip().splitlines() or ["no message"])[-1]))
        return None
    return binary


def audit(binary, url, out):
    profile = tempfile.mkdtemp(prefix="skybounce-lighthouse-")
    flags = ["--headless=new", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to sandbox as root
    env = dict(os.environ, CHROME_PATH=shutil.which("chromium") or "/usr/bin/chromium")
    try:
        subprocess.run([binary, url, "--quiet", "--output=json", "--output-path=" + out, "--form-factor=mobile",
                        "--only-categories=" + ",".join(CATEGORIES), "--chrome-flags=" + " ".join(flags)],
                       env=env, check=True, capture_output=True, timeout=240)
        with open(out) as f:
            return json.load(f)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("web_dir")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--gate", default=",".join(CATEGORIES), help="categories that must score 0.95 or more")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "lighthouse"), help="where the reports go")
    args = ap.parse_args()
    gate = [c for c in args.gate.split(",") if c]
    binary = install(os.path.join(ROOT, "build", "lighthouse"))
    if not binary:
        return 0
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "web", "serve.py"), args.web_dir, "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().split(" at ")[-1].strip() + "index.html"
        reports = []
        for i in range(args.runs):
            reports.append(audit(binary, url, os.path.join(args.out, "report-%d.json" % (i + 1))))
    finally:
        server.terminate()
        server.wait()
    failed = []
    for c in CATEGORIES:
        scores = [r["categories"][c]["score"] for r in reports]
        median = statistics.median(scores)
        gated = c in gate
        ok = median >= 0.95
        print("%s  Lighthouse %s %.2f (median of %s)%s" % ("ok   " if ok or not gated else "FAIL ", c, median,
              ", ".join("%.2f" % s for s in scores), "" if gated else ", not gated"))
        if gated and not ok:
            failed.append(c)
    for m in METRICS:
        print("      %s: %s" % (m, ", ".join(r["audits"][m]["displayValue"] for r in reports)))
    for r in reports[:1]:
        for c in CATEGORIES:
            for ref in r["categories"][c]["auditRefs"]:
                a = r["audits"][ref["id"]]
                if ref["weight"] > 0 and a["score"] is not None and a["score"] < 1:
                    print("      %s: %s %.2f %s" % (c, ref["id"], a["score"], a.get("displayValue", "")))
    print("Lighthouse %s: reports in %s" % (VERSION, args.out))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
