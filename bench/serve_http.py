#!/usr/bin/env python3
"""The gallery/viewer server (`skyloft-serve`) under two loads:

1. latency of a GET of a small page while one idle client holds a connection
   open, against the same GET with no idle client (the floor);
2. the server's peak resident memory while one client downloads a 1 GiB
   sparse case file, against its resident memory before (the floor).

    bench/serve_http.py [--server build/skyloft-serve] [--requests 20]
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, timeout=60.0):
    """Seconds to fetch the whole answer, reading and dropping the body."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n".encode())
        received = 0
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            received += len(chunk)
    return time.monotonic() - start, received


def memory_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", default=os.path.join(os.path.dirname(__file__), "..", "build", "skyloft-serve"))
    parser.add_argument("--requests", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="skyloft-serve-bench-") as root:
        pages = os.path.join(root, ".skyloft", "pages")
        os.makedirs(pages)
        with open(os.path.join(pages, "index.html"), "w") as f:
            f.write("<html><body>" + "figure " * 2000 + "</body></html>\n")
        big = os.path.join(root, "big.bin")
        with open(big, "wb") as f:
            f.truncate(1 << 30)
        port = free_port()
        server = subprocess.Popen([args.server, "--port", str(port), "--root", root, "--pages", pages,
                                   "--index", "index.html"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while True:
                try:
                    get(port, "/", timeout=1)
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        sys.exit("the server did not answer")
                    time.sleep(0.05)

            floor = statistics.median(get(port, "/")[0] for _ in range(args.requests))
            def get_beside_idle_client():
                # The idle client connects first, so a server that serves one
                # client at a time takes it before the GET.
                with socket.create_connection(("127.0.0.1", port)):
                    time.sleep(0.02)
                    return get(port, "/")[0]

            with_idle = statistics.median(get_beside_idle_client() for _ in range(args.requests))
            print(f"GET / median: {floor * 1000:.2f} ms alone, {with_idle * 1000:.2f} ms with one idle connection "
                  f"open; ratio {with_idle / floor:.1f}")

            before = memory_kib(server.pid, "VmRSS")
            seconds, received = get(port, "/big.bin", timeout=600)
            peak = memory_kib(server.pid, "VmHWM")
            print(f"1 GiB sparse file: {received / 2**20:.0f} MiB in {seconds:.2f} s; server RSS {before / 1024:.1f} MiB "
                  f"before, peak {peak / 1024:.1f} MiB; ratio {peak / max(before, 1):.1f}")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
