#!/usr/bin/env python3
"""Writes the page and the offline worker of a web build into OUT: index.html with
the sizes of skybounce.wasm and skybounce.data (its loading bar), and sw.js with
the list of files it keeps and a hash of their content (a new build, a new cache).

    stamp.py WEB_SOURCE_DIR OUT"""
import hashlib
import json
import os
import sys

# What a launch needs, offline too; the served assets/ folder is only the remote answers.
KEPT = ["index.html", "skybounce.js", "skybounce.wasm", "skybounce.data", "manifest.webmanifest",
        "icons/icon-192.png", "icons/icon-512.png"]


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(src, "index.html"), encoding="utf-8") as f:
        page = f.read()
    for key, name in (("@WASM_BYTES@", "skybounce.wasm"), ("@DATA_BYTES@", "skybounce.data")):
        page = page.replace(key, str(os.path.getsize(os.path.join(out, name))))
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    digest = hashlib.sha256()
    for name in KEPT:
        with open(os.path.join(out, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(src, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@BUILD@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(KEPT))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    return 0


if __name__ == "__main__":
    sys.exit(main())
