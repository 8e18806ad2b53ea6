#!/usr/bin/env python3
"""Times JSON reading: `skyloft phase run-aero-simulation review_analyze` on a
case whose metrics file is a large generated document, against
`python3 -c "import json; json.load(open(F))"` on the same file.

    bench/json_read.py [--build DIR] [--runs N] [--work DIR] [--only NAME]

Two documents are generated with a fixed seed (so every run reads the same
bytes): "mixed", about 100 MB of number arrays, nested objects, long texts and
NaN literals, and "keys", about 10 MB holding one object of 392,000 keys.
Each is also a valid metrics record, so the review reads it and grades it to
the end.  Figures are medians of N runs; the speed ratio is Python's time over
the skyloft call's time (above 1: faster than Python), and the memory ratio is
each process's peak resident set over the file size.
"""

import argparse
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Ports that no other server of the machine is expected to use: the review
# only asks whether something answers there.
GALLERY_PORT, VIEWER_PORT = "39411", "39412"

REQUIRED_METRICS = {
    "has_nan_inf": False,
    "cd_stddev": 4.4768363761067423e-07,
    "residual_drop_orders": {"U0": 7.0, "U1": 6.5, "U2": 6.8, "p": 5.9, "nuTilda": 6.1},
    "n_primal_runs": 1,
    "final_cd": 0.010031425294,
    "final_cl": 0.16027417225,
    "final_cm": -0.0032055296464,
    "n_iterations": 160,
    "primal_converged": True,
    "cd_stddev_window": 10,
}

WORDS = ("residual solver iteration pressure velocity turbulence converged mesh wing "
         "section chord span twist sweep dihedral boundary layer drag lift moment").split()


def long_text(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def number(rng):
    roll = rng.random()
    if roll < 0.02:
        return math.nan
    if roll < 0.3:
        return rng.randrange(-10**6, 10**6)
    return rng.uniform(-1.0, 1.0) * 10.0 ** rng.randrange(-8, 6)


def mixed_document(target_bytes, seed=20261212):
    """Number arrays, per-iteration objects, long log texts and NaN literals,
    in roughly equal shares of the bytes."""
    rng = random.Random(seed)
    doc = dict(REQUIRED_METRICS)
    histories, iterations, log = {}, [], []
    doc["histories"], doc["iterations"], doc["log"] = histories, iterations, log
    size = 0
    step = 0
    while size < target_bytes:
        step += 1
        series = [number(rng) for _ in range(rng.randrange(200, 4000))]
        histories[f"series_{step:06d}"] = series
        size += 20 * len(series)
        for _ in range(rng.randrange(20, 200)):
            record = {
                "iter": len(iterations),
                "time": rng.uniform(0, 1e4),
                "CD": rng.uniform(0.005, 0.05),
                "CL": rng.uniform(-0.5, 1.5),
                "residuals": {name: (math.nan if rng.random() < 0.01 else 10.0 ** rng.uniform(-12, 0))
                              for name in ("U0", "U1", "U2", "p", "nuTilda")},
                "converged": rng.random() < 0.5,
                "tag": rng.choice(WORDS),
            }
            iterations.append(record)
            size += 260
        for _ in range(rng.randrange(10, 60)):
            text = long_text(rng, rng.randrange(20, 400))
            log.append(text)
            size += len(text) + 4
    return doc


def keys_document(n_keys=392_000, seed=20261213):
    """One object of many distinct keys, each holding a number."""
    rng = random.Random(seed)
    doc = dict(REQUIRED_METRICS)
    for i in range(n_keys):
        doc[f"p{i:06d}"] = round(rng.uniform(-1.0, 1.0), 8)
    return doc


def write_document(path, doc):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(doc, out)
    return path.stat().st_size


def timed(argv, cwd=None):
    """Wall time and peak resident set (bytes) of one child process."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    out, err = proc.stdout.read(), proc.stderr.read()
    proc.stdout.close()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode not in (0, 1):
        sys.exit(f"bench: {' '.join(argv)} failed ({proc.returncode}): {err.decode(errors='replace')}")
    return elapsed, usage.ru_maxrss * 1024, out


def prepare_case(skyloft, case):
    """A case meshed and analysed by the stand-in toolchain, servers ended."""
    shutil.rmtree(case, ignore_errors=True)
    ports = ["--gallery-port", GALLERY_PORT, "--viewer-port", VIEWER_PORT]
    for skill in ("generate-cfd-mesh", "run-aero-simulation"):
        subprocess.run([skyloft, "run", skill, "--case-dir", str(case), "--standin", "--poll", "0.05", *ports],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for pid_file in (case / ".skyloft").glob("server-*.pid"):
        try:
            os.kill(int(pid_file.read_text().strip()), 15)
        except (ValueError, ProcessLookupError):
            pass
        pid_file.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder holding skyloft")
    parser.add_argument("--runs", type=int, default=5, help="runs per measurement (median reported)")
    parser.add_argument("--work", default="/tmp/skyloft-bench-json", help="folder for the documents and the case")
    parser.add_argument("--only", choices=("mixed", "keys"), help="measure one document only")
    args = parser.parse_args()

    skyloft = str(Path(args.build).resolve() / "skyloft")
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    case = work / "case"
    prepare_case(skyloft, case)
    metrics = case / "cfd_analysis_metrics.json"

    documents = {"mixed": lambda: mixed_document(100 * 1000 * 1000), "keys": keys_document}
    review = [skyloft, "phase", "run-aero-simulation", "review_analyze", "--case-dir", str(case),
              "--gallery-port", GALLERY_PORT, "--viewer-port", VIEWER_PORT]
    print(f"{'document':8} {'MB':>6} {'skyloft s':>10} {'python s':>9} {'x python':>9} {'MB/s':>7} "
          f"{'rss/file':>9} {'py rss/file':>11}")
    for name, make in documents.items():
        if args.only and name != args.only:
            continue
        doc_path = work / f"{name}.json"
        if not doc_path.exists():
            write_document(doc_path, make())
        size = doc_path.stat().st_size
        shutil.copyfile(doc_path, metrics)
        ours, py = [], []
        for _ in range(args.runs):
            ours.append(timed(review))
            py.append(timed([sys.executable, "-c", "import json, sys; json.load(open(sys.argv[1]))", str(metrics)]))
        record = json.loads(ours[-1][2])
        if record.get("status") != "pass":
            sys.exit(f"bench: the review did not pass on {name}: {record}")
        t_ours = statistics.median(t for t, _, _ in ours)
        t_py = statistics.median(t for t, _, _ in py)
        rss_ours = max(r for _, r, _ in ours)
        rss_py = max(r for _, r, _ in py)
        print(f"{name:8} {size / 1e6:6.1f} {t_ours:10.3f} {t_py:9.3f} {t_py / t_ours:9.2f} "
              f"{size / 1e6 / t_ours:7.1f} {rss_ours / size:9.2f} {rss_py / size:11.2f}")


if __name__ == "__main__":
    main()
