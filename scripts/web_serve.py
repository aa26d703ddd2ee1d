#!/usr/bin/env python3
"""Serves the browser build (build/web/) on 127.0.0.1 only.

The game's page runs threads, which browsers allow only on a cross-origin isolated page: every
response carries the two headers that make it one (COOP and COEP). --plain leaves them out, as a
static host that cannot set headers would, so the page takes its build without threads.

  web_serve.py [--port N] [--plain] [--dir DIR]
Prints the address on one line once it listens; port 0 takes a free one.
"""
import argparse
import functools
import http.server
import os
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        # The service worker keeps the offline copy; the server's answers are always fresh.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # one line per request would drown the test logs
        pass


def main():
    parser = argparse.ArgumentParser(description="Serve the browser build on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--plain", action="store_true", help="without the cross-origin isolation headers")
    parser.add_argument("--dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "web"))
    options = parser.parse_args()
    folder = os.path.abspath(options.dir)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"web_serve: {folder}/index.html is missing: run bash scripts/web.sh build first", file=sys.stderr)
        return 1
    handler = functools.partial(PageHandler, directory=folder)
    PageHandler.isolated = not options.plain
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        print(f"web_serve: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
