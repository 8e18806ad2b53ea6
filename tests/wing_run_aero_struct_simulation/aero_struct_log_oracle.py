#!/usr/bin/env python3
"""Differential test of the coupled-log parser.

Generates coupled logs at random (every kind of line the parser reads, among
ordinary solver output, with odd whitespace, non-ASCII digits and letters,
CR LF and lone CR line ends and bytes that do not decode), reads each with a
small independent parser written here with Python's re module, and checks
that the C++ parser (through the dump program given) returns the same record,
key order included, or fails as well.

    aero_struct_log_oracle.py DUMP_PROGRAM [--count N] [--seed S] [--keep DIR]
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile

NUM = r"[\d.eE+\-]+"
HS = r"[^\S\n]"  # whitespace other than a line feed
COUPLING = re.compile(rf"NL:{HS}+NLBGS{HS}+(\d+){HS}+;{HS}+({NUM}){HS}+({NUM})")
CUT = re.compile(rf"NL:{HS}+NLBGS{HS}+\d+{HS}+;")
COEFFICIENT = {name: re.compile(rf"^{name}:\s*({NUM})(?:{HS}+\w+:{HS}*({NUM}))?", re.M) for name in ("CD", "CL", "CM")}
PRIMAL = re.compile(r"Running Primal Solver\s+\d+")
FUNCTION = re.compile(rf"Function\s+CD\s+std\s+({NUM})\s+satisfied the prescribed tolerance\s+({NUM})")
FIELDS = ("U0", "U1", "U2", "he", "p", "nuTilda")
INIT_RES = {field: re.compile(rf"^{field}\s+initRes:\s*({NUM})", re.M) for field in FIELDS}
NAN_INF = re.compile(r"\b(nan|inf)\b", re.I)


def oracle(path):
    with open(path, encoding="utf-8", errors="ignore") as f:
        text = f.read()
    has_nan_inf = NAN_INF.search(text) is not None
    iters = [{"iter": int(i), "abs_res": float(a), "rel_res": float(r)} for i, a, r in COUPLING.findall(text)]
    converged = "NL: NLBGS Converged" in text
    cuts = [m.start() for m in CUT.finditer(text)]
    edges = [0] + cuts + [len(text)]
    series = {"CD": [], "CL": [], "CM": []}
    for b in range(len(edges) - 1):
        block = text[edges[b]:edges[b + 1]]
        for name, pattern in COEFFICIENT.items():
            found = pattern.findall(block)
            if found:
                first, second = found[-1]
                series[name].append(float(second if second else first))
    primal = list(PRIMAL.finditer(text))
    last_block = text[primal[-1].start():] if primal else text
    n_cfd = len(FUNCTION.findall(text))
    last_init_res = {field: [float(v) for v in INIT_RES[field].findall(last_block)] for field in FIELDS}
    return {
        "has_nan_inf": has_nan_inf,
        "n_nlbgs": len(iters),
        "nlbgs_converged": converged,
        "nlbgs_iters": iters,
        "nlbgs_cd": series["CD"],
        "nlbgs_cl": series["CL"],
        "nlbgs_cm": series["CM"],
        "n_primal_runs": len(primal),
        "n_cfd_converged": n_cfd,
        "last_init_res": last_init_res,
    }


# Whitespace on which Python's re and the C++ parser's engine agree.
ODD_SPACE = ["\t", "\xa0", "\u2003", "\u3000", "\x0b", "\x0c", "\x85", "\u2028", " \t "]
DIGIT_SETS = ["٠١٢٣٤٥٦٧٨٩", "०१२३४५६७८९", "０１２３４５６７８９"]
LETTERS = ["é", "ж", "中", "ß", "Ω", "x", "_"]
MALFORMED = ["1.2.3", ".", "e", "1e", "-", "+-1", "1e+", "..5"]


class LogMaker:
    def __init__(self, rng):
        self.r = rng

    def space(self):
        r = self.r.random()
        if r < 0.8:
            return " "
        if r < 0.95:
            return self.r.choice(ODD_SPACE)
        return ""  # breaks the pattern on purpose

    def digits(self, text):
        if self.r.random() < 0.08:
            table = self.r.choice(DIGIT_SETS)
            return "".join(table[int(c)] if c.isdigit() else c for c in text)
        return text

    def number(self):
        r = self.r.random()
        if r < 0.004:
            return self.r.choice(MALFORMED)
        value = 10 ** self.r.uniform(-12, 2) * self.r.choice([1, 1, 1, -1])
        forms = [repr(value), f"{value:.3e}", f"{value:.6f}", f"{value:E}", str(self.r.randint(0, 99)),
                 f"+{abs(value):.2e}", f"{value:.4g}"]
        return self.digits(self.r.choice(forms))

    def prefix(self):
        return self.r.choice(["", "", "", "  ", "rank0: ", "x", "\t"])

    def coupling(self):
        it = self.digits(str(self.r.randint(0, 60)).zfill(self.r.choice([1, 1, 2])))
        line = f"{self.prefix()}NL:{self.space()}NLBGS{self.space()}{it}{self.space()};{self.space()}{self.number()}"
        r = self.r.random()
        if r < 0.75:
            return line + f"{self.space()}{self.number()}"
        if r < 0.85:
            return line + "\n----"
        if r < 0.92:
            return line + "\n1.5 2.5"
        return line

    def converged(self):
        return self.r.choice(["NL: NLBGS Converged"] * 4 + ["NL:  NLBGS Converged", "nl: nlbgs converged",
                                                           "  NL: NLBGS Converged after 5 iterations"])

    def coefficient(self):
        name = self.r.choice(["CD", "CL", "CM", "CD", "CL", "CM", "CX", "cd"])
        line = f"{name}:{self.r.choice(['', ' ', ' ', '  ', chr(9)])}{self.number()}"
        r = self.r.random()
        if r < 0.3:
            word = "".join(self.r.choice(LETTERS + ["W", "w", "1"]) for _ in range(self.r.randint(1, 3)))
            line += f"{self.space()}{word}:{self.r.choice(['', ' ', chr(160)])}{self.number()}"
        elif r < 0.38:
            line += f" {self.number()}"
        elif r < 0.42:
            line += " W:"
        if self.r.random() < 0.05:
            line = " " + line
        return line

    def primal(self):
        line = f"Running Primal Solver{self.space()}{self.digits(str(self.r.randint(1, 40)))}"
        if self.r.random() < 0.05:
            line = "Running Primal Solver\n  7"
        return self.prefix() + line if self.r.random() < 0.1 else line

    def function(self):
        return (f"Function{self.space()}CD{self.space()}std{self.space()}{self.number()}{self.space()}"
                f"satisfied the prescribed tolerance{self.space()}{self.number()}")

    def init_res(self):
        field = self.r.choice(list(FIELDS) + ["U3", "nuTildaX"])
        line = f"{field}{self.space()}initRes:{self.r.choice(['', ' ', ' '])}{self.number()}"
        if self.r.random() < 0.05:
            line = " " + line
        return line

    def nan_inf(self):
        return self.r.choice(["value NaN found", "-inf", "INF", "INFO: starting", "infinity", "nan_x", "1nan",
                              "x nan y", "(Inf)", "inflow", "énan", "nanö", "Nan."])

    def noise(self):
        return self.r.choice([
            "Time = 12", "DILUPBiCGStab:  Solving for Ux, Initial residual = 0.00123, Final residual = 1.2e-05",
            "Courant Number mean: 0.1 max: 0.9", "ExecutionTime = 12.3 s  ClockTime = 13 s", "----", "",
            "Calculating forces", "pressure field written", "nu = 1.5e-05", "heat flux ok", "Uinf = 100",
            "CDx: 5", "C", "N", "NL", "NL:", "Running", "Function object", "Ωmega ж 中文 ٣٤",
            "Residual ０.５", "U0initRes: 5", "he initRes 4",
        ])

    def log(self):
        kinds = [self.coupling, self.converged, self.coefficient, self.primal, self.function, self.init_res,
                 self.nan_inf, self.noise, self.noise, self.noise, self.coefficient, self.init_res]
        weights = [self.r.random() for _ in kinds]
        lines = [self.r.choices(kinds, weights)[0]() for _ in range(self.r.randint(0, 80))]
        if self.r.random() < 0.5:
            lines = [line for line in lines if not NAN_INF.search(line)]
        ends = self.r.choice(["\n", "\n", "\r\n", "\r", "mixed"])
        text = ""
        for line in lines:
            text += line + (self.r.choice(["\n", "\r\n", "\r"]) if ends == "mixed" else ends)
        if text and self.r.random() < 0.3:
            text = text[:-1]
        data = text.encode("utf-8")
        if self.r.random() < 0.3:
            broken = bytearray(data)
            for _ in range(self.r.randint(1, 6)):
                pos = self.r.randint(0, len(broken))
                broken[pos:pos] = self.r.choice([b"\xff", b"\xc3", b"\xe2\x82", b"\xed\xa0\x80", b"\x80", b"\r\xff"])
            data = bytes(broken)
        return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=20261212)
    parser.add_argument("--keep", help="write the logs into this folder and keep them")
    args = parser.parse_args()

    maker = LogMaker(random.Random(args.seed))
    with tempfile.TemporaryDirectory(prefix="aero_struct_logs_") as tmp:
        folder = args.keep or tmp
        os.makedirs(folder, exist_ok=True)
        paths = []
        for i in range(args.count):
            path = os.path.join(folder, f"log_{i:04d}.txt")
            with open(path, "wb") as f:
                f.write(maker.log())
            paths.append(path)
        run = subprocess.run([args.dump, *paths], capture_output=True, text=True, check=True)
        lines = run.stdout.split("\n")[:-1]
        if len(lines) != len(paths):
            print(f"the dump program printed {len(lines)} lines for {len(paths)} logs", file=sys.stderr)
            return 1
        failures = 0
        errors = 0
        for path, line in zip(paths, lines):
            try:
                expected = json.dumps(oracle(path))
            except ValueError:
                expected = "error ValueError"
            got = line if line.startswith("error ") else json.dumps(json.loads(line))
            errors += got.startswith("error ")
            if got != expected:
                failures += 1
                if failures <= 5:
                    print(f"{path}:\n  expected {expected}\n  got      {got}", file=sys.stderr)
        print(f"{len(paths)} logs, {errors} rejected by both, {failures} differing")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
