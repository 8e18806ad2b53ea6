#!/usr/bin/env python3
"""Throughput and peak memory of the coupled-log parser next to grep -c.

For each size it generates a realistic coupled log (fixed seed) into a
temporary folder, warms the page cache, then runs, each several times:
  cat FILE                          floor: reading the file
  grep -c 'NL: NLBGS' FILE          floor: a literal scan
  aero_struct_log_tool parse FILE   parse_aero_struct_log on the file
and reports the best wall time of each, the parser's throughput as a
fraction of grep's, and its peak resident memory as a multiple of the file's
size (the tool's own footprint on an empty log is shown for reference).
The logs are deleted afterwards.

    bench/aero_struct_log_bench.py [--tool PATH] [--sizes 10 100 1000] [--runs 3] [--dir /tmp]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


TIME = shutil.which("time", path="/usr/bin:/bin")


def run(argv, measure_memory=False):
    """Wall time (s) and peak resident memory (bytes) of one run.  Output goes
    to a pipe: GNU grep stops at the first match when it writes to /dev/null.
    The peak comes from GNU time when it is there: a child forked by Python
    starts out with Python's own pages counted."""
    memory_file = None
    if measure_memory and TIME:
        memory_file = tempfile.NamedTemporaryFile(prefix="maxrss_", delete=False)
        memory_file.close()
        argv = [TIME, "-f", "%M", "-o", memory_file.name, *argv]
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdout.read()
    proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode()
    proc.stderr.close()
    if proc.returncode not in (0, 1):  # grep -c exits 1 when it counts none
        sys.exit(f"{argv[0]} failed ({proc.returncode}): {err}")
    peak = usage.ru_maxrss * 1024
    if memory_file:
        with open(memory_file.name) as f:
            peak = int(f.read().split()[-1]) * 1024
        os.remove(memory_file.name)
    return elapsed, peak


def best(argv, runs, measure_memory=False):
    results = [run(argv, measure_memory) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default=os.path.join(here, "..", "build-bench", "aero_struct_log_tool"))
    parser.add_argument("--sizes", type=float, nargs="+", default=[10, 100, 1000], help="megabytes")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", default="/tmp")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="aero_struct_log_bench_", dir=args.dir) as tmp:
        empty = os.path.join(tmp, "empty.txt")
        open(empty, "w").close()
        _, footprint = best([args.tool, "parse", empty], args.runs, measure_memory=True)
        print(f"parser footprint on an empty log: {footprint / 2**20:.1f} MiB"
              f"{'' if TIME else ' (no /usr/bin/time: peaks include the forking Python)'}")
        print(f"{'size MB':>8} {'cat MB/s':>9} {'grep MB/s':>10} {'parse MB/s':>11} {'parse/grep':>11} "
              f"{'ns/byte':>8} {'peak/size':>10}")
        for size in args.sizes:
            path = os.path.join(tmp, f"log_{size:g}MB.txt")
            subprocess.run([args.tool, "generate", str(size), path], check=True, stdout=subprocess.DEVNULL)
            nbytes = os.path.getsize(path)
            try:
                run(["cat", path])  # into the page cache
                t_cat, _ = best(["cat", path], args.runs)
                t_grep, _ = best(["grep", "-c", "NL: NLBGS", path], args.runs)
                t_parse, peak = best([args.tool, "parse", path], args.runs, measure_memory=True)
            finally:
                os.remove(path)
            mb = nbytes / 1e6
            print(f"{mb:8.0f} {mb / t_cat:9.0f} {mb / t_grep:10.0f} {mb / t_parse:11.0f} {t_grep / t_parse:11.2f} "
                  f"{t_parse / nbytes * 1e9:8.3f} {peak / nbytes:10.3f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
