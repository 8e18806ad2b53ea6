#!/usr/bin/env python3
"""Wall time of `skyloft run` for both stand-in skills at the default --poll
against --poll 0.05 (the floor: polling as fast as allowed).

    bench/poll_run.py [--skyloft build/skyloft] [--repeats 3]

Each repeat meshes (generate-cfd-mesh) and simulates (run-aero-simulation) a
fresh case directory with --standin, serving on free ports, and ends the
servers afterwards.  Prints the median of each setting and their ratio.
"""
import argparse
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SKILLS = ("generate-cfd-mesh", "run-aero-simulation")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def end_servers(case_dir):
    state = os.path.join(case_dir, ".skyloft")
    for name in os.listdir(state) if os.path.isdir(state) else []:
        if name.startswith("server-") and name.endswith(".pid"):
            try:
                with open(os.path.join(state, name)) as f:
                    os.kill(int(f.read().strip()), signal.SIGTERM)
            except (OSError, ValueError):
                pass


def one_run(skyloft, poll):
    with tempfile.TemporaryDirectory(prefix="skyloft-bench-") as tmp:
        case_dir = os.path.join(tmp, "case")
        ports = ["--gallery-port", str(free_port()), "--viewer-port", str(free_port())]
        start = time.monotonic()
        try:
            for skill in SKILLS:
                cmd = [skyloft, "run", skill, "--case-dir", case_dir, "--standin", *ports]
                if poll is not None:
                    cmd += ["--poll", str(poll)]
                done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                if done.returncode != 0:
                    sys.exit(f"{skill} failed ({done.returncode}): {done.stderr[-2000:]}")
            return time.monotonic() - start
        finally:
            end_servers(case_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--skyloft", default=os.path.join(os.path.dirname(__file__), "..", "build", "skyloft"))
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    times = {"default": [], "0.05": []}
    for _ in range(args.repeats):
        times["0.05"].append(one_run(args.skyloft, 0.05))
        times["default"].append(one_run(args.skyloft, None))
    fast = statistics.median(times["0.05"])
    default = statistics.median(times["default"])
    print(f"skyloft run, both stand-in skills: --poll 0.05 median {fast:.2f} s, default --poll median {default:.2f} s")
    print(f"ratio default / --poll 0.05: {default / fast:.2f} (goal <= 1.2)")


if __name__ == "__main__":
    main()
