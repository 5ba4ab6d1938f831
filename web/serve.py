#!/usr/bin/env python3
"""Serves the web build on a loopback port with the MIME types browsers require,
gzip for clients that accept it, and validators (ETag, Last-Modified): browsers
ask again each time (a rebuild shows at once) and get "304 Not Modified" for
what they have.

    serve.py DIR [--port N]    (N = 0 picks a free port)
Prints "Serving DIR at http://127.0.0.1:PORT/" once it listens."""
import argparse
import functools
import gzip
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".jsonl": "application/x-ndjson",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
}
COMPRESSED = {".html", ".js", ".wasm", ".data", ".json", ".webmanifest"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    cache = {}

    etag = None

    def end_headers(self):
        if self.etag:
            self.send_header("ETag", self.etag)
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def send_head(self):
        self.etag = None
        path = self.translate_path(self.path)
        if os.path.isdir(path) or not os.path.isfile(path):
            return super().send_head()
        ext = os.path.splitext(path)[1]
        stat = os.stat(path)
        gz = ext in COMPRESSED and "gzip" in self.headers.get("Accept-Encoding", "")
        etag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, "-gz" if gz else "")
        if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return None
        self.etag = etag
        if not gz:
            return super().send_head()
        key = (path, stat.st_mtime_ns, stat.st_size)
        body = self.cache.get(key)
        if body is None:
            with open(path, "rb") as f:
                body = gzip.compress(f.read(), 6)
            self.cache[key] = body
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        return None

    def log_message(self, fmt, *args):
        if os.environ.get("SKYBOUNCE_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("dir")
    p.add_argument("--port", type=int, default=8080)
    a = p.parse_args()
    handler = functools.partial(Handler, directory=a.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    print(f"Serving {a.dir} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
