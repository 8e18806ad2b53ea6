#!/usr/bin/env python3
"""Time of one call of the `skyloft` command, as a ratio to `/bin/true` and to
Python's start (`python3 -c "import json"`).

Every round runs each command once, in a shuffled order, so that the load of
a shared machine weighs on all of them alike; the figures are medians over
the rounds, of the wall time and of the CPU time (user + system) the call
used.  The case directory is prepared here, in a temporary folder.

    bench/call_latency.py [--build DIR]... [--rounds N] [--instructions]

Build DIR (default: build) optimized first; the default build type is.  With
several --build options the builds are compared in the same rounds.  With
--instructions each call is also run once under valgrind's callgrind, whose
count of instructions executed (user space, start-up and dynamic linking
included) does not drift with the machine's load as times do.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed_call(argv):
    """Wall and CPU seconds of one run of argv, its output discarded."""
    actions = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("call_latency: failed: {}".format(" ".join(argv)))
    return wall, usage.ru_utime + usage.ru_stime


def instructions(argv):
    """Instructions one run of argv executes, as callgrind counts them."""
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    for line in run.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    sys.exit("call_latency: no instruction count from valgrind for {}".format(" ".join(argv)))


def prepare_case(skyloft, case_dir):
    # A meshing case ready for review_prepare, and a solver case ready for a run.
    for skill in ("generate-cfd-mesh", "run-aero-simulation"):
        subprocess.run([skyloft, "phase", skill, "prepare", "--case-dir", case_dir, "--standin"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", action="append")
    parser.add_argument("--rounds", type=int, default=300)
    parser.add_argument("--instructions", action="store_true")
    args = parser.parse_args()
    builds = args.build or [os.path.join(ROOT, "build")]

    work = tempfile.mkdtemp(prefix="skyloft-call-latency.")
    calls = {
        "/bin/true": ["/bin/true"],
        "python3 -c 'import json'": [sys.executable, "-c", "import json"],
    }
    measured_calls = []
    try:
        for number, build in enumerate(builds):
            skyloft = os.path.join(os.path.abspath(build), "skyloft")
            if not os.access(skyloft, os.X_OK):
                sys.exit("call_latency: no skyloft in {}; build it first".format(build))
            case_dir = os.path.join(work, "case{}".format(number))
            prepare_case(skyloft, case_dir)
            suffix = " [{}]".format(build) if len(builds) > 1 else ""
            for name, argv in (
                    ("skills", [skyloft, "skills"]),
                    ("review_prepare", [skyloft, "phase", "generate-cfd-mesh", "review_prepare", "--case-dir", case_dir]),
                    ("dry-run run", [skyloft, "phase", "run-aero-simulation", "run", "--case-dir", case_dir, "--dry-run"])):
                calls[name + suffix] = argv
                measured_calls.append(name + suffix)
        times = {name: [] for name in calls}
        for round_number in range(args.rounds + 10):
            order = list(calls)
            random.shuffle(order)
            for name in order:
                measured = timed_call(calls[name])
                if round_number >= 10:  # the first rounds warm the caches
                    times[name].append(measured)
        counts = {name: instructions(calls[name]) for name in calls} if args.instructions else {}
    finally:
        shutil.rmtree(work, ignore_errors=True)

    wall = {name: statistics.median(t[0] for t in runs) for name, runs in times.items()}
    cpu = {name: statistics.median(t[1] for t in runs) for name, runs in times.items()}
    true, python = "/bin/true", "python3 -c 'import json'"
    print("medians of {} rounds; /bin/true {:.2f} ms wall, {} {:.1f} ms wall".format(
        args.rounds, wall[true] * 1e3, python, wall[python] * 1e3))
    width = max(len(name) for name in measured_calls)
    print("{:<{w}} {:>8} {:>12} {:>15} {:>12} {:>15}".format(
        "call", "wall ms", "x /bin/true", "x faster than", "cpu x", "cpu x faster", w=width))
    print("{:<{w}} {:>8} {:>12} {:>15} {:>12} {:>15}".format(
        "", "", "(wall)", "python (wall)", "/bin/true", "than python", w=width))
    for name in measured_calls:
        print("{:<{w}} {:>8.2f} {:>12.2f} {:>15.1f} {:>12.2f} {:>15.1f}".format(
            name, wall[name] * 1e3, wall[name] / wall[true], wall[python] / wall[name],
            cpu[name] / cpu[true], cpu[python] / cpu[name], w=width))
    if counts:
        print("instructions (callgrind): /bin/true {:,}, {} {:,}".format(counts[true], python, counts[python]))
        for name in measured_calls:
            print("{:<{w}} {:>14,} {:>8.2f} x /bin/true {:>8.1f} x fewer than python".format(
                name, counts[name], counts[name] / counts[true], counts[python] / counts[name], w=width))


if __name__ == "__main__":
    main()
