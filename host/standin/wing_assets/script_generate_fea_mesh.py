"""Stand-in wingbox FEA mesher: shell mesh of skins, spars and ribs from wing.stl.

The wing surface is read from wing.stl; the wingbox (front to rear spar,
root to the given span fraction) is meshed with quadrilateral shells and
written as wingbox.bdf (Nastran bulk data) and wingbox.dat (Tecplot FE).
"""

import math
import os
import sys

import standin_common as sc

BASE_CHORD, BASE_SPAN, BASE_THICK = 20, 50, 3
UPPER_SKIN, LOWER_SKIN, SPAR, RIB = 1, 2, 3, 4


class Planform(object):
    """Section outlines of the STL, keyed by spanwise station."""

    def __init__(self, points):
        rings = {}
        for p in points:
            rings.setdefault(round(p[1], 6), []).append(p)
        self.ys = sorted(y for y, pts in rings.items() if len(pts) >= 6)
        if len(self.ys) < 2:
            sc.fail("wing.stl does not look like a wing (fewer than two spanwise sections)")
        self.sections = []
        for y in self.ys:
            pts = rings[y]
            le = min(pts, key=lambda p: p[0])
            te = max(pts, key=lambda p: p[0])
            upper, lower = [], []
            for x, _, z in pts:
                zl = sc.lerp(le[2], te[2], (x - le[0]) / ((te[0] - le[0]) or 1.0))
                (upper if z >= zl else lower).append((x, z))
            self.sections.append((le, te, sorted(upper), sorted(lower)))

    def surface_z(self, y, frac):
        """Upper and lower surface height at chord fraction frac of station y."""
        k = 0
        while k < len(self.ys) - 2 and self.ys[k + 1] < y:
            k += 1
        t = sc.clamp((y - self.ys[k]) / ((self.ys[k + 1] - self.ys[k]) or 1.0), 0.0, 1.0)
        out = []
        for idx in (k, k + 1):
            le, te, upper, lower = self.sections[idx]
            x = le[0] + frac * (te[0] - le[0])
            zu = sc.interp(x, [p[0] for p in upper], [p[1] for p in upper]) if upper else le[2]
            zl = sc.interp(x, [p[0] for p in lower], [p[1] for p in lower]) if lower else le[2]
            out.append((x, zu, zl))
        return tuple(sc.lerp(a, b, t) for a, b in zip(out[0], out[1]))

    @property
    def half_span(self):
        return self.ys[-1] - self.ys[0]


def f8(value):
    text = "%8.4f" % value
    if len(text) > 8:
        text = "%8.1E" % value
    return text


def build_wingbox(pf, n_ribs, n_spars, target, span_frac, c_start, c_end):
    base = 2 * BASE_CHORD * BASE_SPAN + n_spars * BASE_THICK * BASE_SPAN \
        + n_ribs * BASE_CHORD * BASE_THICK
    scale = math.sqrt(max(target, 10) / float(base))
    bays = n_ribs - 1
    nc = max(2, int(round(BASE_CHORD * scale)))
    if n_spars > 2:
        nc = (n_spars - 1) * int(math.ceil(nc / float(n_spars - 1)))
    per_bay = max(1, int(round(BASE_SPAN * scale / bays)))
    ns = per_bay * bays
    nt = max(2, int(round(BASE_THICK * min(scale, 2.0))))
    y0 = pf.ys[0]
    y_end = y0 + span_frac * pf.half_span
    spars = [c_start + (c_end - c_start) * k / (n_spars - 1) for k in range(n_spars)] \
        if n_spars > 1 else [0.5 * (c_start + c_end)]
    nodes, index, quads, props = [], {}, [], []

    def node(p):
        key = tuple(round(v, 7) for v in p)
        if key not in index:
            index[key] = len(nodes)
            nodes.append(p)
        return index[key]

    def point(y, frac, level):
        x, zu, zl = pf.surface_z(y, frac)
        return (x, y, sc.lerp(zl, zu, level))

    ys = [y0 + (y_end - y0) * j / ns for j in range(ns + 1)]
    fracs = [c_start + (c_end - c_start) * i / nc for i in range(nc + 1)]
    for level, pid in ((1.0, UPPER_SKIN), (0.0, LOWER_SKIN)):
        for j in range(ns):
            for i in range(nc):
                q = (node(point(ys[j], fracs[i], level)), node(point(ys[j], fracs[i + 1], level)),
                     node(point(ys[j + 1], fracs[i + 1], level)), node(point(ys[j + 1], fracs[i], level)))
                quads.append(q)
                props.append(pid)
    levels = [k / float(nt) for k in range(nt + 1)]
    for frac in spars:
        for j in range(ns):
            for k in range(nt):
                quads.append((node(point(ys[j], frac, levels[k])), node(point(ys[j + 1], frac, levels[k])),
                              node(point(ys[j + 1], frac, levels[k + 1])),
                              node(point(ys[j], frac, levels[k + 1]))))
                props.append(SPAR)
    for r in range(n_ribs):
        y = ys[r * per_bay]
        for i in range(nc):
            for k in range(nt):
                quads.append((node(point(y, fracs[i], levels[k])), node(point(y, fracs[i + 1], levels[k])),
                              node(point(y, fracs[i + 1], levels[k + 1])),
                              node(point(y, fracs[i], levels[k + 1]))))
                props.append(RIB)
    return nodes, quads, props, (nc, ns, nt)


def write_bdf(path, nodes, quads, props, info):
    lines = ["$ Wingbox shell mesh written by the stand-in FEA mesher (synthetic)",
             "$ standin " + " ".join("%s=%s" % kv for kv in info.items()),
             "CEND", "BEGIN BULK",
             "MAT1           1 7.0E+10 2.7E+10    0.33  2780.0"]
    for pid in (UPPER_SKIN, LOWER_SKIN, SPAR, RIB):
        lines.append("PSHELL  %8d%8d%8s%8d" % (pid, 1, f8(0.01), 1))
    for k, p in enumerate(nodes):
        lines.append("GRID    %8d%8d%s%s%s" % (k + 1, 0, f8(p[0]), f8(p[1]), f8(p[2])))
    for k, (q, pid) in enumerate(zip(quads, props)):
        lines.append("CQUAD4  %8d%8d%8d%8d%8d%8d" % (k + 1, pid, q[0] + 1, q[1] + 1, q[2] + 1, q[3] + 1))
    root = [k + 1 for k, p in enumerate(nodes) if abs(p[1] - nodes[0][1]) < 1e-9]
    for nid in root:
        lines.append("SPC1           1  123456%8d" % nid)
    lines.append("ENDDATA")
    sc.write_text(path, "\n".join(lines) + "\n")


def write_dat(path, nodes, quads):
    out = ['TITLE = "Wingbox shell mesh (stand-in)"', 'VARIABLES = "X" "Y" "Z"',
           "ZONE N=%d, E=%d, DATAPACKING=POINT, ZONETYPE=FEQUADRILATERAL" % (len(nodes), len(quads))]
    out += ["%.8g %.8g %.8g" % p for p in nodes]
    out += ["%d %d %d %d" % tuple(i + 1 for i in q) for q in quads]
    sc.write_text(path, "\n".join(out) + "\n")


def main(argv):
    opts = sc.Options(argv)
    n_ribs = opts.integer("n_ribs")
    n_spars = opts.integer("n_spars")
    target = opts.integer("total_elements_target")
    span_frac = opts.number("wingbox_span")
    c_start = opts.number("wingbox_chord_start")
    c_end = opts.number("wingbox_chord_end")
    stl = opts.text("stl_file", "wing.stl")
    if n_ribs < 2:
        sc.fail("-n_ribs must be at least 2 (root and tip rib), got %d" % n_ribs)
    if n_spars < 1:
        sc.fail("-n_spars must be at least 1, got %d" % n_spars)
    if not 0.0 < span_frac <= 1.0:
        sc.fail("-wingbox_span must be in (0, 1], got %g" % span_frac)
    if not 0.0 <= c_start < c_end <= 1.0:
        sc.fail("need 0 <= -wingbox_chord_start < -wingbox_chord_end <= 1, got %g and %g"
                % (c_start, c_end))
    if not os.path.isfile(stl):
        sc.fail("%s not found: run the CFD mesh generation first" % stl)
    print("Stand-in wingbox mesher (synthetic shell mesh)")
    points, _ = sc.read_stl(stl)
    pf = Planform(points)
    print("Read %s: %d sections, half span %.4g m" % (stl, len(pf.ys), pf.half_span))
    nodes, quads, props, (nc, ns, nt) = build_wingbox(pf, n_ribs, n_spars, target, span_frac,
                                                      c_start, c_end)
    print("Wingbox: %d ribs, %d spars, chord %.3g-%.3g, span fraction %.3g"
          % (n_ribs, n_spars, c_start, c_end, span_frac))
    print("Element density: %d chordwise x %d spanwise x %d through thickness" % (nc, ns, nt))
    for pid, name in ((UPPER_SKIN, "upper skin"), (LOWER_SKIN, "lower skin"), (SPAR, "spars"),
                      (RIB, "ribs")):
        print("  %-10s %d elements" % (name, props.count(pid)))
    info = {"n_ribs": n_ribs, "n_spars": n_spars, "total_elements_target": target,
            "wingbox_span": span_frac, "wingbox_chord_start": c_start, "wingbox_chord_end": c_end}
    write_bdf("wingbox.bdf", nodes, quads, props, info)
    write_dat("wingbox.dat", nodes, quads)
    print("Wrote wingbox.bdf and wingbox.dat: %d nodes, %d shell elements (target %d)"
          % (len(nodes), len(quads), target))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
