"""Shared helpers of the stand-in wing toolchain.

Everything here is synthetic: the stand-in scripts and utilities produce
plausible, deterministic numbers and files derived from their inputs so that
a skill can be driven end to end on a machine without the real mesher, flow
solver, structural solver or OpenFOAM.  Standard library only.
"""

import json
import math
import os
import re
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Command-line words
# ---------------------------------------------------------------------------

_NEGATIVE_NUMBER = re.compile(r"^-(\d|\.\d)")
REQUIRED = object()


def fail(message, code=1):
    """Print a one-line error to stderr and stop with a non-zero status."""
    prog = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else "standin"
    sys.stderr.write("%s: error: %s\n" % (prog, message))
    sys.stdout.flush()
    sys.exit(code)


def _normalise(name):
    return name.lstrip("-").replace("-", "_")


class Options(object):
    """Reads the three option styles of the command lines.

    "-opt=value" is one word; "-opt a b c" takes every following word up to
    the next option word (a word starting with "-" that is not a negative
    number); "--opt value" is the same with two dashes.  Words before the
    first option are positionals (the workflow subcommand).  Unknown options
    are kept but never looked at, so they are ignored by design.
    """

    def __init__(self, argv, long_options=False):
        self.long_options = long_options
        self.values = {}
        self.spelling = {}
        self.positionals = []
        current = None
        for word in argv:
            if word.startswith("-") and len(word) > 1 and not _NEGATIVE_NUMBER.match(word):
                body = word
                value = None
                if "=" in body:
                    body, value = body.split("=", 1)
                name = _normalise(body)
                self.spelling[name] = body
                if value is None:
                    self.values[name] = []
                    current = name
                else:
                    self.values[name] = [value]
                    current = None
            elif current is None:
                self.positionals.append(word)
            else:
                self.values[current].append(word)

    def has(self, name):
        return _normalise(name) in self.values

    def _shown(self, name):
        key = _normalise(name)
        if key in self.spelling:
            return self.spelling[key]
        return "--" + key.replace("_", "-") if self.long_options else "-" + key

    def _words(self, name, default):
        key = _normalise(name)
        if key not in self.values or not self.values[key]:
            if default is REQUIRED:
                if key in self.values:
                    fail("option %s needs a value" % self._shown(name), 2)
                fail("missing required option %s" % self._shown(name), 2)
            return None
        return self.values[key]

    def text(self, name, default=REQUIRED):
        words = self._words(name, default)
        if words is None:
            return default
        return " ".join(words)

    def number(self, name, default=REQUIRED):
        words = self._words(name, default)
        if words is None:
            return default
        value = parse_float(words[0])
        if value is None:
            if default is REQUIRED:
                fail("option %s expects a number, got '%s'" % (self._shown(name), words[0]), 2)
            return default
        return value

    def integer(self, name, default=REQUIRED):
        value = self.number(name, default)
        if value is None:
            return None
        return int(value)

    def numbers(self, name, default=REQUIRED):
        words = self._words(name, default)
        if words is None:
            return default
        out = []
        for word in words:
            value = parse_float(word)
            if value is None:
                fail("option %s expects numbers, got '%s'" % (self._shown(name), word), 2)
            out.append(value)
        return out

    def texts(self, name, default=REQUIRED):
        words = self._words(name, default)
        if words is None:
            return default
        return list(words)


def parse_float(text):
    """A float from a command word, or None for 'None', empty or junk."""
    try:
        value = float(str(text).strip())
    except (TypeError, ValueError):
        return None
    if math.isnan(value) or math.isinf(value):
        return None
    return value


def foam_list(text):
    """Names from an OpenFOAM word list such as '(wing sym)'."""
    return [w for w in re.split(r"[\s()]+", text or "") if w]


# ---------------------------------------------------------------------------
# Small numeric helpers
# ---------------------------------------------------------------------------


def clamp(value, low, high):
    return max(low, min(high, value))


def mean(values):
    return sum(values) / len(values) if values else None


def sample_std(values):
    if len(values) < 2:
        return None
    m = sum(values) / len(values)
    return math.sqrt(sum((v - m) ** 2 for v in values) / (len(values) - 1))


def linear_slope(values):
    n = len(values)
    if n < 2:
        return 0.0
    xm = (n - 1) / 2.0
    ym = sum(values) / n
    num = sum((i - xm) * (v - ym) for i, v in enumerate(values))
    den = sum((i - xm) ** 2 for i in range(n))
    return num / den


def lerp(a, b, t):
    return a + (b - a) * t


def interp(x, xs, ys):
    """Piecewise-linear interpolation on ascending xs, clamped at the ends."""
    if x <= xs[0]:
        return ys[0]
    if x >= xs[-1]:
        return ys[-1]
    lo, hi = 0, len(xs) - 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if xs[mid] <= x:
            lo = mid
        else:
            hi = mid
    t = (x - xs[lo]) / (xs[hi] - xs[lo]) if xs[hi] != xs[lo] else 0.0
    return lerp(ys[lo], ys[hi], t)


def solve_linear(matrix, rhs):
    """Gaussian elimination with partial pivoting (small dense systems)."""
    n = len(rhs)
    a = [list(row) + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        if abs(a[pivot][col]) < 1e-300:
            raise ValueError("singular system")
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, n):
            f = a[r][col] / a[col][col]
            for c in range(col, n + 1):
                a[r][c] -= f * a[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (a[r][n] - sum(a[r][c] * x[c] for c in range(r + 1, n))) / a[r][r]
    return x


def fmt(value, digits=10):
    return ("%." + str(digits) + "g") % value


# ---------------------------------------------------------------------------
# Files and case folders
# ---------------------------------------------------------------------------


def read_text(path):
    with open(path, "rb") as handle:
        data = handle.read()
    text = data.decode("utf-8", errors="ignore")
    return text.replace("\r\n", "\n").replace("\r", "\n")


def write_text(path, text):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(text)


def write_json(path, data):
    write_text(path, json.dumps(data, indent=2, allow_nan=False) + "\n")


def read_json(path):
    return json.loads(read_text(path))


def case_name(case_dir="."):
    return os.path.basename(os.path.abspath(case_dir))


def time_dirs(folder):
    """Numeric time folder names in a case or processor folder, ascending."""
    out = []
    if not os.path.isdir(folder):
        return out
    for name in os.listdir(folder):
        if os.path.isdir(os.path.join(folder, name)):
            value = parse_float(name)
            if value is not None and re.match(r"^[0-9.eE+\-]+$", name):
                out.append((value, name))
    out.sort()
    return [name for _, name in out]


def processor_dirs(folder):
    names = [n for n in os.listdir(folder) if re.match(r"^processor\d+$", n)
             and os.path.isdir(os.path.join(folder, n))]
    return sorted(names, key=lambda n: int(n[len("processor"):]))


FOAM_BANNER = """/*--------------------------------*- C++ -*----------------------------------*\\
  Stand-in toolchain: synthetic data, not an OpenFOAM result.
\\*---------------------------------------------------------------------------*/
"""


def foam_header(cls, location, obj, note=None):
    lines = [FOAM_BANNER.rstrip("\n"), "FoamFile", "{",
             "    version     2.0;", "    format      ascii;",
             "    class       %s;" % cls]
    if note:
        lines.append('    note        "%s";' % note)
    lines += ['    location    "%s";' % location, "    object      %s;" % obj, "}",
              "// * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * //", ""]
    return "\n".join(lines) + "\n"


MESH_STATE = os.path.join("constant", "polyMesh", "standin_mesh.json")
FLOW_STATE = os.path.join("uniform", "standin_flow.json")


def load_mesh_state(case_dir=".", required=True):
    path = os.path.join(case_dir, MESH_STATE)
    if not os.path.isfile(path):
        if required:
            fail("no mesh found: %s is missing (run the mesh generator first)" % path)
        return None
    return read_json(path)


def mpi_size():
    for key in ("STANDIN_MPI_NP", "OMPI_COMM_WORLD_SIZE", "PMI_SIZE"):
        value = parse_float(os.environ.get(key, ""))
        if value is not None and value >= 1:
            return int(value)
    return 1


# ---------------------------------------------------------------------------
# Airfoils, CST and wing geometry
# ---------------------------------------------------------------------------


def chord_stations(n, le_cluster=1.0, te_cluster=1.0):
    """n+1 chordwise stations from 0 to 1, cosine-clustered at both ends."""
    le_cluster = clamp(le_cluster if le_cluster else 1.0, 0.2, 5.0)
    te_cluster = clamp(te_cluster if te_cluster else 1.0, 0.2, 5.0)
    out = []
    for i in range(n + 1):
        s = i / float(n)
        cosine = 0.5 * (1.0 - math.cos(math.pi * s))
        weight = le_cluster if s < 0.5 else te_cluster
        blend = clamp(0.5 + 0.25 * (weight - 1.0), 0.0, 1.0)
        out.append(lerp(s, cosine, blend) if 0.0 < s < 1.0 else s)
    return out


def naca4(code, stations):
    m = int(code[0]) / 100.0
    p = int(code[1]) / 10.0
    t = int(code[2:]) / 100.0
    zu, zl = [], []
    for x in stations:
        yt = 5.0 * t * (0.2969 * math.sqrt(x) - 0.1260 * x - 0.3516 * x ** 2
                        + 0.2843 * x ** 3 - 0.1036 * x ** 4)
        if m > 0 and p > 0:
            yc = m / p ** 2 * (2 * p * x - x * x) if x < p else \
                m / (1 - p) ** 2 * ((1 - 2 * p) + 2 * p * x - x * x)
        else:
            yc = 0.0
        zu.append(yc + yt)
        zl.append(yc - yt)
    return zu, zl


def _selig_profile(path, stations):
    pts = []
    for line in read_text(path).splitlines():
        parts = line.split()
        if len(parts) >= 2:
            a, b = parse_float(parts[0]), parse_float(parts[1])
            if a is not None and b is not None and a <= 1.5:
                pts.append((a, b))
    if len(pts) < 5:
        return None
    le = min(range(len(pts)), key=lambda i: pts[i][0])
    upper = sorted(pts[:le + 1])
    lower = sorted(pts[le:])
    ux, uz = [p[0] for p in upper], [p[1] for p in upper]
    lx, lz = [p[0] for p in lower], [p[1] for p in lower]
    return [interp(x, ux, uz) for x in stations], [interp(x, lx, lz) for x in stations]


def airfoil_shape(name, stations, case_dir=".", notes=None):
    """Upper and lower surface heights (chord units) at the stations.

    NACA 4-digit names are computed; a Selig file profiles/<name>.dat in the
    case folder is read; anything else falls back to a symmetric 12% section.
    """
    match = re.match(r"^\s*naca\s*-?\s*(\d{4})\s*$", name, re.IGNORECASE)
    if match:
        return naca4(match.group(1), stations)
    path = os.path.join(case_dir, "profiles", name + ".dat")
    if os.path.isfile(path):
        shape = _selig_profile(path, stations)
        if shape is not None:
            return shape
    if notes is not None:
        notes.append("profile '%s' is not a NACA 4-digit name and profiles/%s.dat was not found; "
                     "using a symmetric 12%% fallback section" % (name, name))
    return naca4("0012", stations)


def _bernstein(n, i, x):
    return math.comb(n, i) * x ** i * (1 - x) ** (n - i)


def _class_fn(x):
    return math.sqrt(max(x, 0.0)) * (1.0 - x)


def cst_fit(zs, stations, n):
    """Least-squares CST weights of order n-1 for one surface."""
    rows, rhs = [], []
    for x, z in zip(stations, zs):
        if 1e-6 < x < 1 - 1e-6:
            c = _class_fn(x)
            rows.append([c * _bernstein(n - 1, i, x) for i in range(n)])
            rhs.append(z)
    ata = [[sum(r[i] * r[j] for r in rows) + (1e-12 if i == j else 0.0) for j in range(n)]
           for i in range(n)]
    atb = [sum(r[i] * b for r, b in zip(rows, rhs)) for i in range(n)]
    return solve_linear(ata, atb)


def cst_eval(weights, x):
    n = len(weights)
    return _class_fn(x) * sum(w * _bernstein(n - 1, i, x) for i, w in enumerate(weights))


def cst_thickness_camber(upper, lower):
    """Maximum thickness and maximum |camber| of one CST section (chord units)."""
    best_t, best_c = 0.0, 0.0
    for k in range(1, 100):
        x = k / 100.0
        zu, zl = cst_eval(upper, x), cst_eval(lower, x)
        best_t = max(best_t, zu - zl)
        if abs(0.5 * (zu + zl)) > abs(best_c):
            best_c = 0.5 * (zu + zl)
    return best_t, best_c


def split_cst(coeffs, n, n_sections):
    """Sections of (upper, lower) weights from the flattened layout."""
    out = []
    for s in range(n_sections):
        block = coeffs[2 * n * s:2 * n * (s + 1)]
        out.append((block[:n], block[n:]))
    return out


def section_layout(chords, spans, sweeps, dihedrals, twists):
    """Leading-edge position, chord and twist of every section, root to tip."""
    n = len(chords)
    if n < 2:
        fail("at least two sections (chords) are needed, got %d" % n)
    for label, values in (("spans", spans), ("sweeps", sweeps), ("dihedrals", dihedrals),
                          ("twists", twists)):
        if len(values) != n - 1:
            fail("-%s needs %d values (one per segment), got %d" % (label, n - 1, len(values)))
    out = [{"y": 0.0, "x_le": 0.0, "z_le": 0.0, "chord": chords[0], "twist": 0.0}]
    y = x = z = 0.0
    for i in range(n - 1):
        y += spans[i]
        x += spans[i] * math.tan(math.radians(sweeps[i]))
        z += spans[i] * math.tan(math.radians(dihedrals[i]))
        out.append({"y": y, "x_le": x, "z_le": z, "chord": chords[i + 1], "twist": twists[i]})
    return out


def planform(chords, spans, sweeps):
    """Half-wing span, area, aspect ratio and area-weighted sweep."""
    b = sum(spans)
    area = sum(0.5 * (chords[i] + chords[i + 1]) * spans[i] for i in range(len(spans)))
    area = area if area > 0 else 1.0
    sweep = sum(sweeps[i] * 0.5 * (chords[i] + chords[i + 1]) * spans[i]
                for i in range(len(spans))) / area if spans else 0.0
    aspect = 2.0 * b * b / area if b > 0 else 1.0
    mac = area / b if b > 0 else chords[0]
    return {"half_span": b, "half_area": area, "aspect_ratio": aspect,
            "sweep_deg": sweep, "mean_chord": mac}


def spanwise_strips(geom, total):
    spans = [geom["sections"][i + 1]["y"] - geom["sections"][i]["y"]
             for i in range(len(geom["sections"]) - 1)]
    b = sum(spans) or 1.0
    return [max(1, int(round(total * s / b))) for s in spans]


class Surface(object):
    """Triangulated surface with per-point metadata and per-triangle patch id."""

    def __init__(self):
        self.points = []
        self.tris = []
        self.patch = []
        self.xc = []
        self.upper = []
        self.eta = []
        self.ring = []

    def add_point(self, p, xc=0.0, upper=1, eta=0.0, ring=0):
        self.points.append(p)
        self.xc.append(xc)
        self.upper.append(upper)
        self.eta.append(eta)
        self.ring.append(ring)
        return len(self.points) - 1


def _station(geom, seg, t, shape_scale, twist_delta):
    a, b = geom["sections"][seg], geom["sections"][seg + 1]
    zu_a, zl_a = geom["zu"][seg], geom["zl"][seg]
    zu_b, zl_b = geom["zu"][seg + 1], geom["zl"][seg + 1]
    scale = lerp(shape_scale[seg], shape_scale[seg + 1], t)
    twist = lerp(a["twist"] + twist_delta[seg], b["twist"] + twist_delta[seg + 1], t)
    zu = [lerp(u, v, t) for u, v in zip(zu_a, zu_b)]
    zl = [lerp(u, v, t) for u, v in zip(zl_a, zl_b)]
    camber = [0.5 * (u + l) for u, l in zip(zu, zl)]
    half = [0.5 * (u - l) * scale for u, l in zip(zu, zl)]
    return {"x_le": lerp(a["x_le"], b["x_le"], t), "y": lerp(a["y"], b["y"], t),
            "z_le": lerp(a["z_le"], b["z_le"], t), "chord": lerp(a["chord"], b["chord"], t),
            "twist": twist, "zu": [c + h for c, h in zip(camber, half)],
            "zl": [c - h for c, h in zip(camber, half)]}


def section_point(st, xc, zc):
    th = math.radians(st["twist"])
    c = st["chord"]
    return (st["x_le"] + c * (xc * math.cos(th) + zc * math.sin(th)),
            st["y"],
            st["z_le"] + c * (-xc * math.sin(th) + zc * math.cos(th)))


def wing_rings(geom, total_strips, shape_scale=None, twist_delta=None, tip_cluster=0.0):
    n_sec = len(geom["sections"])
    shape_scale = shape_scale or [1.0] * n_sec
    twist_delta = twist_delta or [0.0] * n_sec
    strips = spanwise_strips(geom, total_strips)
    stations = []
    for seg, count in enumerate(strips):
        last = seg == len(strips) - 1
        for j in range(count + (1 if last else 0)):
            t = j / float(count)
            if last and tip_cluster:
                # pull stations towards the tip where the tip vortex sits
                t = lerp(t, math.sin(0.5 * math.pi * t), clamp(tip_cluster, 0.0, 1.0))
            stations.append(_station(geom, seg, t, shape_scale, twist_delta))
    return stations


def build_wing(geom, total_strips, root_cap=True, tip_cap=True, shape_scale=None,
               twist_delta=None, tip_cluster=0.0):
    """Closed (or root-open) wing surface from the stored section shapes."""
    surf = Surface()
    xs = geom["stations"]
    m = len(xs)
    rings = wing_rings(geom, total_strips, shape_scale, twist_delta, tip_cluster)
    half_span = geom["sections"][-1]["y"] or 1.0
    loop = [(xs[i], 1, i) for i in range(m - 1, -1, -1)] + [(xs[i], 0, i) for i in range(1, m - 1)]
    size = len(loop)
    for r, st in enumerate(rings):
        for xc, up, i in loop:
            zc = st["zu"][i] if up else st["zl"][i]
            surf.add_point(section_point(st, xc, zc), xc, up, st["y"] / half_span, r)
    for r in range(len(rings) - 1):
        for k in range(size):
            a, b = r * size + k, r * size + (k + 1) % size
            c, d = (r + 1) * size + k, (r + 1) * size + (k + 1) % size
            surf.tris += [(a, b, d), (a, d, c)]
            surf.patch += [0, 0]
    for cap, r in ((root_cap, 0), (tip_cap, len(rings) - 1)):
        if not cap:
            continue
        base = r * size
        cx = sum(surf.points[base + k][0] for k in range(size)) / size
        cz = sum(surf.points[base + k][2] for k in range(size)) / size
        centre = surf.add_point((cx, rings[r]["y"], cz), 0.5, 1, rings[r]["y"] / half_span, r)
        for k in range(size):
            a, b = base + k, base + (k + 1) % size
            surf.tris.append((a, centre, b) if r == 0 else (a, b, centre))
            surf.patch.append(0)
    surf.loop_size = size
    surf.n_rings = len(rings)
    surf.rings = rings
    return surf


def add_symmetry_plane(surf, geom, radius_chords=1.5, n_layers=16, shape_scale=None,
                       twist_delta=None):
    """O-grid on the symmetry plane around the root section (patch id 1)."""
    root = _station(geom, 0, 0.0, shape_scale or [1.0] * len(geom["sections"]),
                    twist_delta or [0.0] * len(geom["sections"]))
    xs = geom["stations"]
    m = len(xs)
    loop = [(xs[i], 1, i) for i in range(m - 1, -1, -1)] + [(xs[i], 0, i) for i in range(1, m - 1)]
    size = len(loop)
    chord = root["chord"]
    cx = root["x_le"] + 0.5 * chord
    radius = radius_chords * chord
    base = len(surf.points)
    inner = [section_point(root, xc, root["zu"][i] if up else root["zl"][i]) for xc, up, i in loop]
    for k in range(n_layers + 1):
        w = (k / float(n_layers)) ** 1.7
        for j, (xc, up, i) in enumerate(loop):
            ang = 2 * math.pi * j / size
            outer = (cx + radius * math.cos(ang), 0.0, root["z_le"] + radius * math.sin(ang))
            p = inner[j]
            surf.add_point((lerp(p[0], outer[0], w), 0.0, lerp(p[2], outer[2], w)), xc, up,
                           -w, -1 - k)
    for k in range(n_layers):
        for j in range(size):
            a, b = base + k * size + j, base + k * size + (j + 1) % size
            c, d = base + (k + 1) * size + j, base + (k + 1) * size + (j + 1) % size
            surf.tris += [(a, d, b), (a, c, d)]
            surf.patch += [1, 1]
    return surf


def geometry_from_inputs(profiles, chords, spans, sweeps, dihedrals, twists, n_chord=40,
                         le_cluster=1.0, te_cluster=1.0, case_dir=".", notes=None):
    if len(profiles) != len(chords):
        fail("-airfoil_profiles has %d names but -chords has %d values"
             % (len(profiles), len(chords)))
    sections = section_layout(chords, spans, sweeps, dihedrals, twists)
    stations = chord_stations(n_chord, le_cluster, te_cluster)
    zu, zl = [], []
    for name, sec in zip(profiles, sections):
        u, l = airfoil_shape(name, stations, case_dir, notes)
        zu.append(u)
        zl.append(l)
        sec["profile"] = name
    return {"sections": sections, "stations": stations, "zu": zu, "zl": zl}


# ---------------------------------------------------------------------------
# Surface files: STL, VTK XML PolyData, legacy VTK
# ---------------------------------------------------------------------------


def _normal(a, b, c):
    ux, uy, uz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
    vx, vy, vz = c[0] - a[0], c[1] - a[1], c[2] - a[2]
    n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
    length = math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2) or 1.0
    return (n[0] / length, n[1] / length, n[2] / length)


def write_stl(path, points, tris, name="wing"):
    out = ["solid %s" % name]
    for a, b, c in tris:
        pa, pb, pc = points[a], points[b], points[c]
        n = _normal(pa, pb, pc)
        out.append("  facet normal %.6e %.6e %.6e" % n)
        out.append("    outer loop")
        for p in (pa, pb, pc):
            out.append("      vertex %.7e %.7e %.7e" % p)
        out.append("    endloop")
        out.append("  endfacet")
    out.append("endsolid %s" % name)
    write_text(path, "\n".join(out) + "\n")


def read_stl(path):
    """Points and triangles of an ASCII STL (vertices merged)."""
    points, tris, index = [], [], {}
    current = []
    for line in read_text(path).splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "vertex":
            p = tuple(float(v) for v in parts[1:])
            key = tuple(round(v, 9) for v in p)
            if key not in index:
                index[key] = len(points)
                points.append(p)
            current.append(index[key])
            if len(current) == 3:
                tris.append(tuple(current))
                current = []
    if not tris:
        fail("%s holds no ASCII STL triangles" % path)
    return points, tris


def _data_array(name, values, components=1, kind="Float64"):
    body = " ".join(fmt(v, 8) if isinstance(v, float) else str(v) for v in values)
    return ('        <DataArray type="%s" Name="%s" NumberOfComponents="%d" format="ascii">\n'
            '          %s\n        </DataArray>\n' % (kind, name, components, body))


def write_vtp(path, points, tris, point_data=None, cell_data=None, field_data=None):
    """ASCII VTK XML PolyData.  point_data values are lists (scalars) or lists of tuples."""
    point_data = point_data or {}
    cell_data = cell_data or {}
    parts = ['<?xml version="1.0"?>\n',
             '<VTKFile type="PolyData" version="1.0" byte_order="LittleEndian">\n',
             '  <PolyData>\n']
    if field_data:
        parts.append("    <FieldData>\n")
        for name, value in field_data.items():
            parts.append(_data_array(name, [float(value)]).replace(
                'NumberOfComponents="1"', 'NumberOfTuples="1"'))
        parts.append("    </FieldData>\n")
    parts.append('    <Piece NumberOfPoints="%d" NumberOfVerts="0" NumberOfLines="0" '
                 'NumberOfStrips="0" NumberOfPolys="%d">\n' % (len(points), len(tris)))
    parts.append("      <Points>\n")
    parts.append(_data_array("Points", [float(c) for p in points for c in p], 3))
    parts.append("      </Points>\n")
    if point_data:
        parts.append("      <PointData>\n")
        for name, values in point_data.items():
            if values and isinstance(values[0], (tuple, list)):
                parts.append(_data_array(name, [float(c) for v in values for c in v],
                                         len(values[0])))
            else:
                parts.append(_data_array(name, [float(v) for v in values]))
        parts.append("      </PointData>\n")
    if cell_data:
        parts.append("      <CellData>\n")
        for name, values in cell_data.items():
            parts.append(_data_array(name, [int(v) for v in values], 1, "Int32"))
        parts.append("      </CellData>\n")
    parts.append("      <Polys>\n")
    parts.append(_data_array("connectivity", [i for t in tris for i in t], 1, "Int64"))
    parts.append(_data_array("offsets", [3 * (k + 1) for k in range(len(tris))], 1, "Int64"))
    parts.append("      </Polys>\n    </Piece>\n  </PolyData>\n</VTKFile>\n")
    write_text(path, "".join(parts))


def read_vtp(path):
    """Points, polygons (triangulated), point/cell/field data of an ASCII .vtp."""
    import xml.etree.ElementTree as ET
    try:
        root = ET.fromstring(read_text(path))
    except ET.ParseError as exc:
        fail("%s is not a readable VTK XML file (%s)" % (path, exc))
    piece = root.find("./PolyData/Piece")
    if piece is None:
        fail("%s holds no PolyData piece" % path)

    def values(node, cast=float):
        if node is None:
            return []
        if node.get("format", "ascii") != "ascii":
            fail("%s: only ascii DataArrays are supported" % path)
        return [cast(v) for v in (node.text or "").split()]

    flat = values(piece.find("./Points/DataArray"))
    points = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    conn = values(piece.find("./Polys/DataArray[@Name='connectivity']"), int)
    offs = values(piece.find("./Polys/DataArray[@Name='offsets']"), int)
    tris, tri_cell = [], []
    start = 0
    for cell, end in enumerate(offs):
        poly = conn[start:end]
        for k in range(1, len(poly) - 1):
            tris.append((poly[0], poly[k], poly[k + 1]))
            tri_cell.append(cell)
        start = end
    point_data, cell_data, field_data = {}, {}, {}
    for node in piece.findall("./PointData/DataArray"):
        comps = int(node.get("NumberOfComponents", "1"))
        vals = values(node)
        point_data[node.get("Name")] = vals if comps == 1 else \
            [tuple(vals[i:i + comps]) for i in range(0, len(vals), comps)]
    for node in piece.findall("./CellData/DataArray"):
        vals = values(node)
        cell_data[node.get("Name")] = [vals[c] for c in tri_cell]
    for node in root.findall("./PolyData/FieldData/DataArray"):
        vals = values(node)
        if vals:
            field_data[node.get("Name")] = vals[0]
    return {"points": points, "tris": tris, "point_data": point_data,
            "cell_data": cell_data, "field_data": field_data}


def write_legacy_vtk_quads(path, title, nodes, quads, point_vectors=None, cell_scalars=None):
    """Legacy ASCII VTK unstructured grid of quadrilateral shells."""
    out = ["# vtk DataFile Version 3.0", title[:250], "ASCII", "DATASET UNSTRUCTURED_GRID",
           "POINTS %d double" % len(nodes)]
    out += ["%.8g %.8g %.8g" % p for p in nodes]
    out.append("CELLS %d %d" % (len(quads), 5 * len(quads)))
    out += ["4 %d %d %d %d" % q for q in quads]
    out.append("CELL_TYPES %d" % len(quads))
    out += ["9"] * len(quads)
    if point_vectors:
        out.append("POINT_DATA %d" % len(nodes))
        for name, vecs in point_vectors.items():
            out.append("VECTORS %s double" % name)
            out += ["%.8g %.8g %.8g" % v for v in vecs]
    if cell_scalars:
        out.append("CELL_DATA %d" % len(quads))
        for name, vals in cell_scalars.items():
            out.append("SCALARS %s double 1" % name)
            out.append("LOOKUP_TABLE default")
            out += ["%.8g" % v for v in vals]
    write_text(path, "\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# PNG canvas, text, colour maps, plots
# ---------------------------------------------------------------------------

_GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001111", "A": "010101111101101", "B": "110101110101110",
    "C": "011100100100011", "D": "110101101101110", "E": "111100110100111",
    "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "J": "001001001101010", "K": "101101110101101",
    "L": "100100100100111", "M": "101111111101101", "N": "110101101101101",
    "O": "010101101101010", "P": "110101110100100", "Q": "010101101110011",
    "R": "110101110101101", "S": "011100010001110", "T": "111010010010010",
    "U": "101101101101111", "V": "101101101101010", "W": "101101111111101",
    "X": "101101010101101", "Y": "101101010010010", "Z": "111001010100111",
    "-": "000000111000000", "+": "000010111010000", ".": "000000000000010",
    ",": "000000000010100", ":": "000010000010000", "/": "001001010100100",
    "(": "010100100100010", ")": "010001001001010", "|": "010010010010010",
    "_": "000000000000111", "=": "000111000111000", "%": "101001010100101",
    "<": "001010100010001", ">": "100010001010100", " ": "000000000000000",
    "[": "110100100100110", "]": "011001001001011", "'": "010010000000000",
    "?": "111001010000010",
}


def png_bytes(width, height, pixels):
    stride = width * 3
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
            + chunk(b"IEND", b""))


class Canvas(object):
    def __init__(self, width, height, background=(255, 255, 255)):
        self.w, self.h = width, height
        self.px = bytearray(bytes(background) * (width * height))

    def hspan(self, y, x0, x1, colour):
        if y < 0 or y >= self.h:
            return
        x0, x1 = max(0, x0), min(self.w - 1, x1)
        if x1 < x0:
            return
        start = (y * self.w + x0) * 3
        self.px[start:start + 3 * (x1 - x0 + 1)] = colour * (x1 - x0 + 1)

    def dot(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = colour

    def rect(self, x0, y0, x1, y1, colour, fill=True):
        colour = bytes(colour)
        if fill:
            for y in range(int(y0), int(y1) + 1):
                self.hspan(y, int(x0), int(x1), colour)
        else:
            self.line(x0, y0, x1, y0, colour)
            self.line(x1, y0, x1, y1, colour)
            self.line(x1, y1, x0, y1, colour)
            self.line(x0, y1, x0, y0, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        colour = bytes(colour)
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        limit = 4 * (self.w + self.h)
        while limit > 0:
            limit -= 1
            if width == 1:
                self.dot(x0, y0, colour)
            else:
                self.hspan(y0, x0 - width // 2, x0 + width // 2, colour)
                self.hspan(y0 + 1, x0 - width // 2, x0 + width // 2, colour)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def triangle(self, a, b, c, colour):
        colour = bytes(colour)
        (x0, y0), (x1, y1), (x2, y2) = sorted((a, b, c), key=lambda p: p[1])
        if y2 - y0 < 1e-9:
            return
        for y in range(max(0, int(math.floor(y0))), min(self.h - 1, int(math.floor(y2))) + 1):
            yc = clamp(y + 0.5, y0, y2)
            xa = x0 + (x2 - x0) * (yc - y0) / (y2 - y0)
            if yc < y1:
                xb = x0 + (x1 - x0) * (yc - y0) / (y1 - y0) if y1 > y0 else x1
            else:
                xb = x1 + (x2 - x1) * (yc - y1) / (y2 - y1) if y2 > y1 else x1
            if xa > xb:
                xa, xb = xb, xa
            self.hspan(y, int(math.floor(xa)), int(math.floor(xb)), colour)

    def text(self, x, y, s, colour=(0, 0, 0), scale=2, anchor="left"):
        s = str(s).upper()
        advance = 4 * scale
        if anchor == "center":
            x -= len(s) * advance // 2
        elif anchor == "right":
            x -= len(s) * advance
        colour = bytes(colour)
        for ch in s:
            glyph = _GLYPHS.get(ch, _GLYPHS["?"])
            for row in range(5):
                for col in range(3):
                    if glyph[row * 3 + col] == "1":
                        for dy in range(scale):
                            self.hspan(int(y + row * scale + dy), int(x + col * scale),
                                       int(x + col * scale + scale - 1), colour)
            x += advance

    def save(self, path):
        folder = os.path.dirname(path)
        if folder:
            os.makedirs(folder, exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(png_bytes(self.w, self.h, self.px))


_JET = [(0.0, (0, 0, 143)), (0.125, (0, 0, 255)), (0.375, (0, 255, 255)),
        (0.625, (255, 255, 0)), (0.875, (255, 0, 0)), (1.0, (128, 0, 0))]


def colour_map(t):
    t = clamp(t, 0.0, 1.0)
    for (t0, c0), (t1, c1) in zip(_JET, _JET[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(int(round(lerp(a, b, f))) for a, b in zip(c0, c1))
    return _JET[-1][1]


SERIES_COLOURS = [(31, 119, 180), (214, 39, 40), (44, 160, 44), (255, 127, 14),
                  (148, 103, 189), (140, 86, 75), (227, 119, 194), (23, 190, 207)]


def _nice_ticks(lo, hi, count=6):
    if hi <= lo:
        hi = lo + 1.0
    raw = (hi - lo) / max(1, count - 1)
    mag = 10 ** math.floor(math.log10(raw))
    step = min((m * mag for m in (1, 2, 2.5, 5, 10) if m * mag >= raw), default=10 * mag)
    start = math.ceil(lo / step - 1e-9) * step
    ticks = []
    v = start
    while v <= hi + 1e-9 * step and len(ticks) < 50:
        ticks.append(0.0 if abs(v) < 1e-12 * step else v)
        v += step
    return ticks


def line_plot(path, series, title, xlabel, ylabel, logy=False, ylim=None, invert_y=False,
              size=(800, 560)):
    """Write an x-y plot.  series: list of dicts with label, x, y, optional colour/points."""
    w, h = size
    cv = Canvas(w, h)
    left, right, top, bottom = 96, w - 24, 48, h - 64
    xs_all = [x for s in series for x in s["x"]]
    ys_all = [y for s in series for y in s["y"] if (y > 0 or not logy)]
    if not xs_all:
        xs_all = [0.0, 1.0]
    if not ys_all:
        ys_all = [1.0, 10.0] if logy else [0.0, 1.0]
    x0, x1 = min(xs_all), max(xs_all)
    if x1 <= x0:
        x1 = x0 + 1.0
    if ylim:
        y0, y1 = ylim
    elif logy:
        y0 = 10 ** math.floor(math.log10(min(ys_all)))
        y1 = 10 ** math.ceil(math.log10(max(ys_all)))
    else:
        y0, y1 = min(ys_all), max(ys_all)
        pad = 0.08 * (y1 - y0) if y1 > y0 else max(abs(y0) * 0.1, 1e-12)
        y0, y1 = y0 - pad, y1 + pad
    if y1 <= y0:
        y1 = y0 * 10 if logy else y0 + 1.0

    def ty(v):
        if logy:
            v = max(v, y0 * 1e-3)
            f = (math.log10(v) - math.log10(y0)) / (math.log10(y1) - math.log10(y0))
        else:
            f = (v - y0) / (y1 - y0)
        if invert_y:
            f = 1.0 - f
        return bottom - f * (bottom - top)

    def tx(v):
        return left + (v - x0) / (x1 - x0) * (right - left)

    grid, axis = (225, 225, 225), (40, 40, 40)
    for t in _nice_ticks(x0, x1):
        X = tx(t)
        cv.line(X, top, X, bottom, grid)
        cv.line(X, bottom, X, bottom + 5, axis)
        cv.text(X, bottom + 10, fmt(t, 4), axis, 2, "center")
    if logy:
        ticks = [10.0 ** e for e in range(int(round(math.log10(y0))), int(round(math.log10(y1))) + 1)]
        step = max(1, len(ticks) // 8)
        ticks = ticks[::step]
    else:
        ticks = _nice_ticks(y0, y1)
    for t in ticks:
        Y = ty(t)
        if top - 1 <= Y <= bottom + 1:
            cv.line(left, Y, right, Y, grid)
            cv.line(left - 5, Y, left, Y, axis)
            label = ("1E%d" % round(math.log10(t))) if logy else fmt(t, 4)
            cv.text(left - 8, Y - 5, label, axis, 2, "right")
    cv.rect(left, top, right, bottom, axis, fill=False)
    for k, s in enumerate(series):
        colour = s.get("colour", SERIES_COLOURS[k % len(SERIES_COLOURS)])
        pts = [(tx(x), ty(y)) for x, y in zip(s["x"], s["y"]) if (y > 0 or not logy)]
        pts = [(clamp(px, left, right), clamp(py, top, bottom)) for px, py in pts]
        if s.get("points"):
            for px, py in pts:
                cv.rect(px - 2, py - 2, px + 2, py + 2, colour)
        else:
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                cv.line(ax, ay, bx, by, colour, 2)
    legend_y = top + 8
    for k, s in enumerate(series):
        if not s.get("label"):
            continue
        colour = s.get("colour", SERIES_COLOURS[k % len(SERIES_COLOURS)])
        cv.rect(right - 200, legend_y + 2, right - 186, legend_y + 8, colour)
        cv.text(right - 180, legend_y, s["label"][:22], (20, 20, 20), 2)
        legend_y += 16
    cv.text(w // 2, 16, title[:90], (0, 0, 0), 2, "center")
    cv.text((left + right) // 2, h - 24, xlabel, (0, 0, 0), 2, "center")
    for i, ch in enumerate(ylabel[:20]):
        cv.text(14, top + 20 + i * 14, ch, (0, 0, 0), 2)
    cv.save(path)


class View(object):
    """Orthographic camera: 'x', 'y', 'z' axis views or the '3d' oblique view."""

    DIRECTIONS = {"z": ((0.0, 0.0, -1.0), (0.0, 1.0, 0.0)),
                  "y": ((0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
                  "x": ((1.0, 0.0, 0.0), (0.0, 0.0, 1.0)),
                  "3d": ((0.45, 0.55, -0.70), (0.0, 0.0, 1.0))}

    def __init__(self, name):
        d, up = self.DIRECTIONS[name]
        n = math.sqrt(sum(c * c for c in d))
        self.d = tuple(c / n for c in d)
        r = (self.d[1] * up[2] - self.d[2] * up[1], self.d[2] * up[0] - self.d[0] * up[2],
             self.d[0] * up[1] - self.d[1] * up[0])
        n = math.sqrt(sum(c * c for c in r))
        self.r = tuple(c / n for c in r)
        self.u = (self.r[1] * self.d[2] - self.r[2] * self.d[1],
                  self.r[2] * self.d[0] - self.r[0] * self.d[2],
                  self.r[0] * self.d[1] - self.r[1] * self.d[0])

    def project(self, p):
        return (sum(a * b for a, b in zip(p, self.r)), sum(a * b for a, b in zip(p, self.u)),
                sum(a * b for a, b in zip(p, self.d)))


def render_surface(path, points, tris, view_name, camera_scale=0.9, title="",
                   tri_colours=None, edges=True, colour_bar=None, size=(800, 600),
                   extra_lines=None, layers=None, fills=None):
    """Painter's-algorithm render of a triangle surface to a PNG."""
    w, h = size
    cv = Canvas(w, h, (250, 250, 252))
    view = View(view_name)
    proj = [view.project(p) for p in points]
    used = sorted({i for t in tris for i in t}) or list(range(len(points)))
    if not used:
        fail("nothing to draw for %s" % path)
    xs = [proj[i][0] for i in used]
    ys = [proj[i][1] for i in used]
    span = max(max(xs) - min(xs), 1e-9), max(max(ys) - min(ys), 1e-9)
    plot_w = w - (110 if colour_bar else 20)
    scale = clamp(camera_scale, 0.05, 2.0) * min(plot_w / span[0], (h - 60) / span[1])
    cx, cy = 0.5 * (max(xs) + min(xs)), 0.5 * (max(ys) + min(ys))

    def screen(i):
        return (plot_w / 2.0 + (proj[i][0] - cx) * scale, 30 + (h - 60) / 2.0 - (proj[i][1] - cy) * scale)

    pts2 = [screen(i) for i in range(len(points))]
    light = (0.3, -0.5, -0.8)
    # Lower layers are painted first whatever their depth: the symmetry plane is
    # a backdrop, so it must never hide the wing in front of or behind it.
    order = sorted(range(len(tris)), key=lambda k: (layers[k] if layers else 0,
                                                    -sum(proj[i][2] for i in tris[k])))
    for k in order:
        a, b, c = tris[k]
        n = _normal(points[a], points[b], points[c])
        shade = 0.45 + 0.55 * abs(n[0] * light[0] + n[1] * light[1] + n[2] * light[2])
        base = tri_colours[k] if tri_colours else (200, 205, 215)
        colour = tuple(int(clamp(v * shade, 0, 255)) for v in base)
        if fills is None or fills[k]:
            cv.triangle(pts2[a], pts2[b], pts2[c], colour)
        if edges:
            edge = (70, 80, 100)
            cv.line(pts2[a][0], pts2[a][1], pts2[b][0], pts2[b][1], edge)
            cv.line(pts2[b][0], pts2[b][1], pts2[c][0], pts2[c][1], edge)
            cv.line(pts2[c][0], pts2[c][1], pts2[a][0], pts2[a][1], edge)
    for seg in extra_lines or []:
        (p, q, colour) = seg
        pa, pb = view.project(p), view.project(q)
        cv.line(plot_w / 2.0 + (pa[0] - cx) * scale, 30 + (h - 60) / 2.0 - (pa[1] - cy) * scale,
                plot_w / 2.0 + (pb[0] - cx) * scale, 30 + (h - 60) / 2.0 - (pb[1] - cy) * scale,
                colour)
    if colour_bar:
        label, lo, hi = colour_bar
        x0, y0, y1 = w - 80, 60, h - 60
        for y in range(y0, y1 + 1):
            cv.hspan(y, x0, x0 + 20, bytes(colour_map(1.0 - (y - y0) / float(y1 - y0))))
        cv.rect(x0, y0, x0 + 20, y1, (40, 40, 40), fill=False)
        cv.text(x0 + 10, y0 - 30, label[:12], (0, 0, 0), 2, "center")
        cv.text(x0 + 10, y0 - 14, fmt(hi, 3), (0, 0, 0), 2, "center")
        cv.text(x0 + 10, y1 + 6, fmt(lo, 3), (0, 0, 0), 2, "center")
    cv.text(w // 2, 8, title[:90], (0, 0, 0), 2, "center")
    cv.save(path)


# ---------------------------------------------------------------------------
# Flow model shared by the drivers and the VTK export
# ---------------------------------------------------------------------------

GAMMA, R_GAS, T_INF, P_INF = 1.4, 287.0, 300.0, 101325.0


def freestream(mach):
    a = math.sqrt(GAMMA * R_GAS * T_INF)
    u = mach * a
    rho = P_INF / (R_GAS * T_INF)
    return {"U_inf": u, "p_inf": P_INF, "T_inf": T_INF, "rho_inf": rho,
            "q_inf": 0.5 * rho * u * u, "a_inf": a}


def surface_cp(xc, upper, eta, cl, tc, mach):
    """Synthetic surface pressure coefficient at chord fraction xc and span fraction eta."""
    beta = math.sqrt(max(1.0 - min(mach, 0.95) ** 2, 0.1))
    eta = clamp(eta, 0.0, 1.0)
    local_cl = cl * 4.0 / math.pi * math.sqrt(max(1.0 - eta * eta, 0.0))
    xc = clamp(xc, 0.0, 1.0)
    thick = 1.0 + 1.6 * tc * (1.2 - xc) * math.sqrt(max(xc, 0.0)) * 1.6
    lift = 0.5 * local_cl / math.pi * math.sqrt((1.0 - xc + 1e-3) / (xc + 0.02))
    speed = thick + (lift if upper else -lift)
    speed *= math.sqrt(xc / (xc + 0.004))
    cp = (1.0 - speed * speed) / beta
    return clamp(cp, -8.0, 1.0)


def flow_fields(surf, state, names=None):
    """Point fields p, U, T, rho, nut on a wing (+ symmetry plane) surface."""
    fs = freestream(state["mach"])
    alpha = math.radians(state.get("alpha_deg", 0.0))
    u_dir = (math.cos(alpha), 0.0, math.sin(alpha))
    tc = state.get("thickness", 0.12)
    nu = fs["U_inf"] * state.get("ref_length", 1.0) / max(state.get("reynolds", 1e6), 1.0)
    te_x = max(p[0] for p, r in zip(surf.points, surf.ring) if r == 0) if surf.points else 1.0
    out = {"p": [], "U": [], "T": [], "rho": [], "nut": []}
    for k, p in enumerate(surf.points):
        ring = surf.ring[k]
        wall = ring >= 0
        w = -surf.eta[k] if ring < 0 else 0.0
        eta = surf.eta[k] if ring >= 0 else 0.0
        cp0 = surface_cp(surf.xc[k], surf.upper[k], eta, state["cl"], tc, state["mach"])
        if wall:
            cp, speed, nut = cp0, 0.0, 0.0
        else:
            decay = math.exp(-10.0 * w)
            cp = cp0 * decay
            speed = math.sqrt(max(1.0 - cp, 0.0))
            wake = 0.0
            if p[0] > te_x:
                wake = 0.35 * math.exp(-((p[2] / (0.05 + 0.05 * (p[0] - te_x))) ** 2)) \
                    * math.exp(-(p[0] - te_x) / 4.0)
            speed = max(0.0, speed * (1.0 - wake)) if w > 0 else 0.0
            nut = nu * (30.0 * math.exp(-6.0 * w) + 400.0 * wake)
        pressure = fs["p_inf"] + cp * fs["q_inf"]
        vel = fs["U_inf"] * speed
        temp = fs["T_inf"] * (1.0 + 0.5 * (GAMMA - 1.0) * state["mach"] ** 2 * (1.0 - speed * speed))
        out["p"].append(pressure)
        out["U"].append(tuple(vel * c for c in u_dir))
        out["T"].append(temp)
        out["rho"].append(pressure / (R_GAS * temp))
        out["nut"].append(nut)
    if names is not None:
        out = {k: v for k, v in out.items() if k in names}
    return out


def aero_coefficients(sections_cst, chords, spans, sweeps, dihedrals, twists, alpha_deg, mach,
                      reynolds, reference_area=None, reference_length=None, efficiency=0.85,
                      profile_factor=1.0):
    """Lift, drag and moment of the half wing from a lifting-line style estimate."""
    pf = planform(chords, spans, sweeps)
    tcs, cams = [], []
    for upper, lower in sections_cst:
        t, c = cst_thickness_camber(upper, lower)
        tcs.append(t)
        cams.append(c)
    tc = mean(tcs) or 0.12
    camber = mean(cams) or 0.0
    beta = math.sqrt(max(1.0 - min(mach, 0.95) ** 2, 0.05))
    lam = math.radians(pf["sweep_deg"])
    ar = pf["aspect_ratio"]
    dihedral = math.radians(mean(dihedrals) if dihedrals else 0.0)
    cla = 2 * math.pi * ar / (2 + math.sqrt(4 + (ar * beta) ** 2 * (1 + math.tan(lam) ** 2 / beta ** 2)))
    cla *= math.cos(dihedral) ** 2
    twist_avg = 0.0
    if spans:
        tw = [0.0] + list(twists)
        twist_avg = sum(0.5 * (tw[i] + tw[i + 1]) * 0.5 * (chords[i] + chords[i + 1]) * spans[i]
                        for i in range(len(spans))) / pf["half_area"]
    alpha0 = -math.degrees(2.0 * camber * 1.05)
    alpha_eff = math.radians(alpha_deg + 0.6 * twist_avg - alpha0)
    cl = cla * alpha_eff
    cf = 0.455 / (math.log10(max(reynolds, 1e4)) ** 2.58)
    form = 1.0 + 2.0 * tc + 60.0 * tc ** 4
    cd0 = 2.0 * cf * form * profile_factor * (1.0 + 0.6 * math.tan(lam) ** 2 * 0.1)
    cdi = cl * cl / (math.pi * efficiency * ar)
    mdd = 0.95 / math.cos(lam) - tc / math.cos(lam) ** 2 - abs(cl) / (10 * math.cos(lam) ** 3)
    mcrit = mdd - (0.1 / 80.0) ** (1.0 / 3.0)
    cdw = 20.0 * (mach - mcrit) ** 4 if mach > mcrit else 0.0
    x_ac = sum(0.5 * (chords[i] + chords[i + 1]) * spans[i]
               * (sum(spans[:i]) + 0.5 * spans[i]) * math.tan(math.radians(sweeps[i]))
               for i in range(len(spans))) / pf["half_area"] if spans else 0.0
    cm = -2.5 * camber - 0.02 * cl - cl * x_ac / pf["mean_chord"]
    area = reference_area if reference_area and reference_area > 0 else pf["half_area"]
    length = reference_length if reference_length and reference_length > 0 else pf["mean_chord"]
    ratio = pf["half_area"] / area
    return {"CL": cl * ratio, "CD": (cd0 + cdi + cdw) * ratio,
            "CM": cm * ratio * pf["mean_chord"] / length, "cl_alpha": cla * ratio,
            "thickness": tc, "camber": camber, "aspect_ratio": ar, "alpha_deg": alpha_deg,
            "reference_area": area, "reference_length": length}


def residual_fields(solver_name, turbulence_model):
    fields = ["U0", "U1", "U2"]
    name = (solver_name or "").lower()
    if "rho" in name or "hisa" in name:
        fields.append("he")
    fields.append("p")
    model = (turbulence_model or "").lower()
    if "spalart" in model or model in ("sa", "safv3"):
        fields.append("nuTilda")
    elif "komega" in model:
        fields += ["k", "omega"]
    elif "kepsilon" in model:
        fields += ["k", "epsilon"]
    elif model and model != "laminar":
        fields.append("nuTilda")
    return fields


_FIELD_RATE = {"U0": 1.0, "U1": 1.04, "U2": 0.97, "he": 0.95, "p": 0.88, "nuTilda": 0.93,
               "k": 0.92, "omega": 0.9, "epsilon": 0.9}
_FIELD_START = {"U0": 1.0, "U1": 0.62, "U2": 0.41, "he": 0.87, "p": 1.0, "nuTilda": 0.95,
                "k": 0.8, "omega": 0.9, "epsilon": 0.9}


def coefficient_lines(cd, cl, cm):
    """CD/CL/CM lines, each closed by a separator so no line runs into the next."""
    return ("CD: %.10e\n----\nCL: %.10e\n----\nCM: %.10e\n----\n" % (cd, cl, cm))


def run_primal(out, run_index, target, fields, max_iters, std_tol, slope_tol, n_conv,
               start_scale=1.0, transient=0.02, window=50, min_drop=6.0, min_iters=0):
    """Write one steady primal solve to `out`; returns (iterations, converged, tail std).

    The solve stops once the CD window meets both tolerances and, like a
    residual tolerance would, once the slowest field has dropped `min_drop`
    orders; otherwise it runs to the iteration limit.
    """
    out.write("Running Primal Solver %d\n" % run_index)
    out.write("Starting time loop\n\n")
    n_conv = max(30, int(n_conv))
    hist = []
    converged = False
    tail_std = None
    it = 0
    for it in range(1, max(1, int(max_iters)) + 1):
        out.write("Time = %d\n" % it)
        for f in fields:
            rate = _FIELD_RATE.get(f, 0.9)
            value = _FIELD_START.get(f, 1.0) * start_scale * 10.0 ** (-7.2 * rate * it / n_conv)
            value *= 1.0 + 0.25 * math.sin(0.37 * it + len(f))
            out.write("%s initRes: %.6e\n" % (f, max(value, 1e-14 * (1.0 + 0.1 * math.sin(it)))))
        amp = transient * start_scale ** 0.5 * 10.0 ** (-2.6 * it / n_conv)
        wiggle = math.cos(0.21 * it)
        cd = target["CD"] * (1.0 + amp * wiggle)
        cl = target["CL"] * (1.0 + 2.0 * amp * math.cos(0.21 * it + 0.4))
        cm = target["CM"] * (1.0 + 1.5 * amp * math.cos(0.21 * it + 0.8)) if target["CM"] else 0.0
        hist.append(cd)
        out.write(coefficient_lines(cd, cl, cm))
        out.write("ExecutionTime = %.2f s  ClockTime = %d s\n\n" % (0.05 * it, int(0.05 * it)))
        if it >= max(window, min_iters or 0):
            tail = hist[-window:]
            tail_std = sample_std(tail)
            slowest = 7.2 * min(_FIELD_RATE.get(f, 0.9) for f in fields) * it / n_conv
            if tail_std < std_tol and abs(linear_slope(tail)) < slope_tol and slowest >= min_drop:
                out.write("Function CD std %.6e satisfied the prescribed tolerance %.6e\n"
                          % (tail_std, std_tol))
                converged = True
                break
    if not converged:
        out.write("Primal solver stopped at the iteration limit %d without meeting the CD tolerance\n"
                  % it)
    out.write("End\n\n")
    return it, converged, tail_std


def run_adjoint(out, run_index, function, drop_orders=7.5, n_iters=60):
    out.write("Running Adjoint Solver %d for %s\n" % (run_index, function))
    r0 = 1.0 + 0.1 * math.sin(run_index)
    for k in range(0, n_iters + 1, 5):
        value = r0 * 10.0 ** (-drop_orders * k / n_iters) * (1.0 + 0.1 * math.cos(k))
        out.write("Adjoint iteration %4d KSP residual norm %.6e\n" % (k, value))
    out.write("Adjoint solution converged for %s\n\n" % function)


# ---------------------------------------------------------------------------
# Log parsing shared by the plots and the analysis writers
# ---------------------------------------------------------------------------

NUM = r"[\d.eE+\-]+"


def primal_blocks(text):
    starts = [m.start() for m in re.finditer(r"Running Primal Solver\s+\d+", text)]
    if not starts:
        return [text]
    return [text[s:e] for s, e in zip(starts, starts[1:] + [len(text)])]


def init_residuals(text):
    """Field name -> residual list, in log order, of the lines 'name initRes: v'."""
    out = {}
    for m in re.finditer(r"^(\w+)[ \t]+initRes:[ \t]*(" + NUM + r")", text, re.MULTILINE):
        value = parse_float(m.group(2))
        if value is not None:
            out.setdefault(m.group(1), []).append(value)
    return out


def coefficient_series(text, name):
    out = []
    pattern = r"^" + name + r":[ \t]*(" + NUM + r")(?:[ \t]+\w+:[ \t]*(" + NUM + r"))?"
    for m in re.finditer(pattern, text, re.MULTILINE):
        value = parse_float(m.group(2) or m.group(1))
        if value is not None:
            out.append(value)
    return out


def has_nan_inf(text):
    return re.search(r"\b(nan|inf)\b", text, re.IGNORECASE) is not None


def adjoint_blocks(text):
    """Residual lists of every adjoint solve in the log."""
    out = []
    for block in re.split(r"Running Adjoint Solver", text)[1:]:
        values = [parse_float(m.group(1)) for m in
                  re.finditer(r"KSP residual norm[ \t]+(" + NUM + r")", block.split("Running")[0])]
        values = [v for v in values if v is not None]
        if values:
            out.append(values)
    return out


def drop_orders(values):
    if len(values) < 1 or values[0] <= 0 or values[-1] <= 0:
        return None
    return math.log10(values[0] / values[-1])


# ---------------------------------------------------------------------------
# Boundary export shared by foamToVTK and the optimization export
# ---------------------------------------------------------------------------


def load_flow_state(case_dir, time_name):
    path = os.path.join(case_dir, time_name, FLOW_STATE)
    return read_json(path) if os.path.isfile(path) else None


def export_boundary(case_dir, out_path, state=None, patches=("wing", "sym"), fields=None):
    """Write the wing/sym boundary of the synthetic mesh, with flow fields when solved."""
    mesh = load_mesh_state(case_dir)
    geom = mesh["geometry"]
    shape = state.get("shape_scale") if state else None
    twist = state.get("twist_delta") if state else None
    if "wing" in patches:
        surf = build_wing(geom, mesh["vis_span"], root_cap=False, tip_cap=True,
                          shape_scale=shape, twist_delta=twist,
                          tip_cluster=mesh.get("tip_cluster", 0.0))
    else:
        surf = Surface()
    if "sym" in patches:
        add_symmetry_plane(surf, geom, shape_scale=shape, twist_delta=twist)
    if not surf.tris:
        fail("none of the requested patches (%s) exists; available: wing sym"
             % " ".join(patches))
    point_data, field_data = {}, {}
    if state:
        point_data = flow_fields(surf, state, fields)
        fs = freestream(state["mach"])
        field_data = {"U_inf": fs["U_inf"], "p_inf": fs["p_inf"], "q_inf": fs["q_inf"],
                      "rho_inf": fs["rho_inf"], "T_inf": fs["T_inf"], "Mach": state["mach"]}
    write_vtp(out_path, surf.points, surf.tris, point_data, {"patchID": surf.patch}, field_data)
    return surf, sorted(point_data)


# ---------------------------------------------------------------------------
# Optimization history (our OptView.hst is JSON) and optimizer logs
# ---------------------------------------------------------------------------

OPT_LOGS = {"SLSQP": "opt_SLSQP.txt", "IPOPT": "opt_IPOPT.txt", "SNOPT": "opt_SNOPT_summary.txt"}


def parse_optimizer_log(path):
    """Iterations and exit text of an SLSQP, IPOPT or SNOPT summary log."""
    text = read_text(path)
    rows = []
    if "Major Minors" in text:
        kind = "SNOPT"
        for m in re.finditer(r"^\s*(\d+)\s+\d+\s+(?:[\d.E+\-]+\s+)?\d+\s+\(?([\d.E+\-]+)\)?\s+"
                             r"\(?([\d.E+\-]+)\)?\s+([\d.E+\-]+)", text, re.MULTILINE):
            rows.append({"iter": int(m.group(1)), "feasibility": parse_float(m.group(2)),
                         "optimality": parse_float(m.group(3)), "obj": parse_float(m.group(4))})
        exit_match = re.search(r"SNOPTC EXIT\s+(\d+)\s+--\s+(.*)", text)
    elif "inf_pr" in text:
        kind = "IPOPT"
        for m in re.finditer(r"^\s*(\d+)r?\s+([\d.eE+\-]+)\s+([\d.eE+\-]+)\s+([\d.eE+\-]+)\s",
                             text, re.MULTILINE):
            rows.append({"iter": int(m.group(1)), "obj": parse_float(m.group(2)),
                         "feasibility": parse_float(m.group(3)), "optimality": parse_float(m.group(4))})
        exit_match = re.search(r"EXIT:\s*(.*)", text)
    else:
        kind = "SLSQP"
        for m in re.finditer(r"^\s*(\d+)\s+(\d+)\s+([\d.E+\-]+)\s+([\d.E+\-]+)\s*$", text,
                             re.MULTILINE):
            rows.append({"iter": int(m.group(1)), "obj": parse_float(m.group(3)),
                         "optimality": parse_float(m.group(4)), "feasibility": None})
        exit_match = re.search(r"(Optimization terminated.*)", text)
    exit_text = exit_match.group(exit_match.lastindex).strip() if exit_match else None
    return {"kind": kind, "iterations": rows, "exit": exit_text}


def read_opt_history(hist_file, optimizer_log=None):
    """History from our JSON OptView.hst, else from the optimizer's own log."""
    if hist_file and os.path.isfile(hist_file):
        try:
            data = read_json(hist_file)
        except ValueError:
            data = None
        if isinstance(data, dict) and isinstance(data.get("iterations"), list):
            return data
    if optimizer_log and os.path.isfile(optimizer_log):
        parsed = parse_optimizer_log(optimizer_log)
        return {"optimizer": parsed["kind"], "iterations": parsed["iterations"],
                "exit_status": parsed["exit"]}
    fail("neither %s nor %s holds an optimization history" % (hist_file, optimizer_log))


# ---------------------------------------------------------------------------
# Solver case files
# ---------------------------------------------------------------------------

_FIELD_CLASS = {"U": "volVectorField"}
_FIELD_DIMS = {"U": "[0 1 -1 0 0 0 0]", "p": "[1 -1 -2 0 0 0 0]", "T": "[0 0 0 1 0 0 0]",
               "rho": "[1 -3 0 0 0 0 0]", "nut": "[0 2 -1 0 0 0 0]",
               "nuTilda": "[0 2 -1 0 0 0 0]", "k": "[0 2 -2 0 0 0 0]",
               "omega": "[0 0 -1 0 0 0 0]", "epsilon": "[0 2 -3 0 0 0 0]"}


def field_file(name, location, value):
    cls = _FIELD_CLASS.get(name, "volScalarField")
    text = value if isinstance(value, str) else (
        "(%s)" % " ".join(fmt(v, 8) for v in value) if isinstance(value, (list, tuple))
        else fmt(value, 8))
    wall = "uniform (0 0 0)" if name == "U" else ("uniform 0" if name in ("nut", "nuTilda", "k")
                                                   else None)
    body = ("dimensions      %s;\n\ninternalField   uniform %s;\n\nboundaryField\n{\n"
            % (_FIELD_DIMS.get(name, "[0 0 0 0 0 0 0]"), text))
    body += "    wing\n    {\n        type            %s;\n%s    }\n" % (
        "fixedValue" if wall else "zeroGradient",
        "        value           %s;\n" % wall if wall else "")
    body += "    sym\n    {\n        type            symmetry;\n    }\n"
    body += ("    farfield\n    {\n        type            inletOutlet;\n"
             "        inletValue      uniform %s;\n    }\n}\n" % text)
    return foam_header(cls, location, name) + body


def freestream_values(mach, reynolds, ref_length, alpha_deg):
    fs = freestream(mach)
    a = math.radians(alpha_deg)
    nu = fs["U_inf"] * ref_length / max(reynolds, 1.0)
    return {"U": (fs["U_inf"] * math.cos(a), 0.0, fs["U_inf"] * math.sin(a)),
            "p": fs["p_inf"], "T": fs["T_inf"], "rho": fs["rho_inf"], "nut": 0.0,
            "nuTilda": 3.0 * nu, "k": 1.5 * (0.001 * fs["U_inf"]) ** 2, "omega": 10.0 * fs["U_inf"],
            "epsilon": 1e-3}


def write_time_folder(folder, location, fields, values, state=None):
    os.makedirs(folder, exist_ok=True)
    for name in fields:
        write_text(os.path.join(folder, name), field_file(name, location, values[name]))
    if state is not None:
        write_json(os.path.join(folder, FLOW_STATE), state)


def solver_field_names(solver_name, turbulence_model):
    names = ["U", "p", "T", "rho", "nut"]
    for f in residual_fields(solver_name, turbulence_model):
        if f in ("nuTilda", "k", "omega", "epsilon"):
            names.append(f)
    return names


class FlowCase(object):
    """The options every flow driver shares, read and checked once."""

    def __init__(self, opts):
        self.opts = opts
        self.alpha = opts.number("angle_of_attack")
        self.fixed_cl = opts.number("fixed_lift_coeff", -1.0)
        self.mach = opts.number("mach_number")
        self.reynolds = opts.number("reynolds_number")
        self.solver = opts.text("solver_name", "DASimpleFoam")
        self.turbulence = opts.text("turbulence_model", "SpalartAllmaras")
        self.max_flow_iters = opts.integer("max_flow_iters", 1000)
        self.std_tol = opts.number("primal_func_std_tol", 1e-5)
        self.slope_tol = opts.number("primal_func_slope_tol", 1e-5)
        self.ref_area = opts.number("reference_area", None)
        self.ref_length = opts.number("reference_length", None)
        self.n_cst = opts.integer("n_cst_coeffs")
        self.initialize_from = opts.text("initialize_from", None)
        self.cst = opts.numbers("cst_coeffs")
        self.chords = opts.numbers("chords")
        self.spans = opts.numbers("spans")
        self.sweeps = opts.numbers("sweeps")
        self.dihedrals = opts.numbers("dihedrals")
        self.twists = opts.numbers("twists")
        section_layout(self.chords, self.spans, self.sweeps, self.dihedrals, self.twists)
        if self.n_cst < 1:
            fail("-n_cst_coeffs must be at least 1, got %d" % self.n_cst)
        expected = 2 * self.n_cst * len(self.chords)
        if len(self.cst) != expected:
            fail("-cst_coeffs needs 2 x %d x %d = %d values, got %d"
                 % (self.n_cst, len(self.chords), expected, len(self.cst)))
        if not 0.0 < self.mach < 5.0:
            fail("-mach_number must be between 0 and 5, got %g" % self.mach)
        self.sections = split_cst(self.cst, self.n_cst, len(self.chords))
        self.fields = residual_fields(self.solver, self.turbulence)
        self.n_proc = mpi_size()
        mesh = load_mesh_state(".", required=False)
        self.n_cells = mesh["n_cells"] if mesh else 200000
        if self.initialize_from:
            if not os.path.isdir(self.initialize_from):
                fail("-initialize_from=%s is not a directory" % self.initialize_from)

    def coefficients(self, alpha=None, twists=None, sections=None, **extra):
        return aero_coefficients(sections or self.sections, self.chords, self.spans, self.sweeps,
                                 self.dihedrals, self.twists if twists is None else twists,
                                 self.alpha if alpha is None else alpha, self.mach, self.reynolds,
                                 self.ref_area, self.ref_length, **extra)

    def trimmed(self, target_cl, **extra):
        """Coefficients at the angle of attack that gives target_cl."""
        base = self.coefficients(0.0, **extra)
        slope = base["cl_alpha"] * math.pi / 180.0
        alpha = (target_cl - base["CL"]) / slope if slope else 0.0
        return self.coefficients(alpha, **extra)

    def flow_coefficients(self, out):
        """Coefficients of an analysis run, trimmed when a lift target is set."""
        if self.fixed_cl is not None and self.fixed_cl > 0:
            coeffs = self.trimmed(self.fixed_cl)
            out.write("Fixed lift coefficient %.6g: angle of attack set to %.6g deg\n\n"
                      % (self.fixed_cl, coeffs["alpha_deg"]))
            return coeffs
        return self.coefficients()

    def convergence_iterations(self, warm=False):
        n = 160.0 + 60.0 * self.mach ** 2 + 3.0 * abs(self.alpha) \
            + 20.0 * math.log(max(self.n_cells, 1000) / 200000.0, 2)
        n = clamp(n, 80.0, 600.0)
        return int(n * (0.6 if warm else 1.0))

    def state(self, coeffs, **extra):
        state = {"format": "standin-flow-1", "mach": self.mach, "reynolds": self.reynolds,
                 "alpha_deg": coeffs["alpha_deg"], "cl": coeffs["CL"], "cd": coeffs["CD"],
                 "cm": coeffs["CM"], "thickness": coeffs["thickness"],
                 "ref_length": coeffs["reference_length"], "solver_name": self.solver,
                 "turbulence_model": self.turbulence}
        state.update(extra)
        return state

    def banner(self, out, title):
        out.write("%s (stand-in driver: synthetic results, no CFD is solved)\n" % title)
        out.write("Solver %s, turbulence model %s, %d MPI rank(s)\n"
                  % (self.solver, self.turbulence, self.n_proc))
        out.write("Mach %.6g, Reynolds %.6g, angle of attack %.6g deg\n"
                  % (self.mach, self.reynolds, self.alpha))
        out.write("Sections %d, CST coefficients per surface %d\n"
                  % (len(self.chords), self.n_cst))
        if self.initialize_from:
            out.write("Initial flow field from %s\n" % self.initialize_from)
        out.write("\n")

    def write_initial(self, fields):
        values = freestream_values(self.mach, self.reynolds, self.ref_length or 1.0, self.alpha)
        for k in range(self.n_proc):
            write_time_folder(os.path.join("processor%d" % k, "0"), "0", fields, values)

    def write_solution(self, time_name, fields, state):
        values = freestream_values(self.mach, self.reynolds, self.ref_length or 1.0,
                                   state["alpha_deg"])
        for k in range(self.n_proc):
            write_time_folder(os.path.join("processor%d" % k, time_name), time_name, fields,
                              values, state)


# ---------------------------------------------------------------------------
# Structural results: our .f5 stand-in is a JSON document with a magic line
# ---------------------------------------------------------------------------

F5_MAGIC = "STANDIN-F5 1"


def write_f5(path, data):
    write_text(path, F5_MAGIC + "\n" + json.dumps(data) + "\n")


def read_f5(path):
    text = read_text(path)
    if not text.startswith(F5_MAGIC):
        fail("%s is not a stand-in structural result file" % path)
    return json.loads(text[len(F5_MAGIC):])


def f5_to_vtk(f5_path, vtk_path):
    data = read_f5(f5_path)
    write_legacy_vtk_quads(vtk_path, "%s (stand-in structural result)" % data.get("title", "tacs"),
                           [tuple(n) for n in data["nodes"]], [tuple(q) for q in data["quads"]],
                           {"displacement": [tuple(d) for d in data["displacement"]]},
                           {"failure": data["failure"], "thickness": data["thickness"],
                            "component": data["component"]})


def read_bdf(path):
    """Nodes, quads (node indices), property ids and the header note of our BDF."""
    nodes, ids, quads, props = [], {}, [], []
    info = {}
    for line in read_text(path).splitlines():
        if line.startswith("$ standin"):
            for key, value in re.findall(r"(\w+)=(\S+)", line):
                info[key] = value
        elif line.startswith("GRID"):
            nid = int(line[8:16])
            ids[nid] = len(nodes)
            nodes.append(tuple(float(line[24 + 8 * k:32 + 8 * k]) for k in range(3)))
        elif line.startswith("CQUAD4"):
            props.append(int(line[16:24]))
            quads.append([int(line[24 + 8 * k:32 + 8 * k]) for k in range(4)])
    try:
        quads = [tuple(ids[n] for n in q) for q in quads]
    except KeyError as exc:
        fail("%s: element refers to missing node %s" % (path, exc))
    return nodes, quads, props, info


# ---------------------------------------------------------------------------
# Shape optimization (synthetic): shared by both drivers' run_driver task
# ---------------------------------------------------------------------------

_SNOPT_HEAD = " Major Minors     Step   nCon Feasible  Optimal  MeritFunction     nS Penalty\n"
_IPOPT_HEAD = ("iter    objective    inf_pr   inf_du lg(mu)  ||d||  lg(rg) alpha_du alpha_pr  ls\n")


def write_optimizer_log(optimizer, rows, exit_ok, n_dv):
    path = OPT_LOGS.get(optimizer, OPT_LOGS["SLSQP"])
    lines = []
    if optimizer == "SNOPT":
        lines.append(" SNOPTC stand-in summary (synthetic optimization)\n\n")
        lines.append(_SNOPT_HEAD)
        for r in rows:
            step = "" if r["iter"] == 0 else "%8.1E" % 1.0
            lines.append(" %5d %6d %8s %6d %8.1E %8.1E %15.7E %6d\n"
                         % (r["iter"], 3 + r["iter"] % 4, step, r["iter"] + 1, r["feasibility"],
                            r["optimality"], r["obj"], n_dv))
        lines.append("\n SNOPTC EXIT   %s\n" % ("0 -- finished successfully" if exit_ok else
                                               "30 -- resource limit error"))
        lines.append(" SNOPTC INFO   %s\n" % ("1 -- optimality conditions satisfied" if exit_ok
                                             else "32 -- major iteration limit reached"))
    elif optimizer == "IPOPT":
        lines.append("This is a stand-in of Ipopt output (synthetic optimization)\n\n")
        lines.append(_IPOPT_HEAD)
        for r in rows:
            lines.append("%4d  %.7e %.2e %.2e  %.1f %.2e    -  %.2e %.2e   1\n"
                         % (r["iter"], r["obj"], r["feasibility"], r["optimality"],
                            -1.0 - r["iter"] * 0.5, 0.01 / (1 + r["iter"]), 1.0, 1.0))
        lines.append("\nNumber of Iterations....: %d\n\n" % (len(rows) - 1))
        lines.append("EXIT: %s\n" % ("Optimal Solution Found." if exit_ok else
                                     "Maximum Number of Iterations Exceeded."))
    else:
        lines.append("SLSQP stand-in history (synthetic optimization)\n\n")
        lines.append("  NIT    FC           OBJFUN            GNORM\n")
        for r in rows:
            lines.append("  %3d   %3d     %.6E     %.6E\n"
                         % (r["iter"] + 1, r["iter"] + 1, r["obj"], r["optimality"]))
        lines.append("\n%s\n" % ("Optimization terminated successfully    (Exit mode 0)"
                                 if exit_ok else
                                 "Iteration limit reached    (Exit mode 9)"))
        lines.append("            Current function value: %.10g\n" % rows[-1]["obj"])
        lines.append("            Iterations: %d\n" % len(rows))
    write_text(path, "".join(lines))
    return path, ("0 -- finished successfully" if exit_ok else "iteration limit reached")


def write_scaling_report(folder, dvs):
    rows = "".join("<tr><td>%s</td><td>%d</td><td>1.0</td></tr>\n" % (k, len(v))
                   for k, v in dvs.items())
    write_text(os.path.join(folder, "driver_scaling_report.html"),
               "<html><head><title>Driver scaling report (stand-in)</title></head><body>\n"
               "<h1>Design variables</h1>\n<table>\n<tr><th>name</th><th>size</th>"
               "<th>scaler</th></tr>\n%s</table>\n</body></html>\n" % rows)


def optimization_plan(case, opts):
    dvs = [d.lower() for d in opts.texts("active_design_vars", [])]
    known = {"aoa", "alpha", "twist", "shape", "span", "chord", "sweep", "dihedral"}
    gains = {"twist": 0.09, "shape": 0.02, "span": 0.01, "chord": 0.01, "sweep": 0.005,
             "dihedral": 0.003}
    eff_best = min(0.98, 0.85 + sum(gains.get(d, 0.0) for d in dvs))
    prof_best = 1.0
    thickness_c = opts.number("thickness_constraint", 0.5)
    volume_c = opts.number("volume_constraint", 1.0)
    if "shape" in dvs:
        prof_best -= 0.03
        if thickness_c < 0 or thickness_c < 0.9:
            prof_best -= 0.01 if volume_c >= 1.0 else 0.03
    active = [d for d in dvs if d in known]
    planned = 6 + 2 * len(active)
    limit = max(1, opts.integer("max_opt_iters", 100))
    n_iter = 1 if not active else min(limit, planned)
    return {"dvs": dvs, "active": active, "eff_best": eff_best, "prof_best": prof_best,
            "n_iter": n_iter, "reached_optimum": bool(active) and planned <= limit,
            "volume_c": volume_c, "thickness_c": thickness_c,
            "le_radius_c": opts.number("le_radius_constraint", 0.7)}


def run_optimization(case, opts, out, solve, report_dir, extra_constraints=None):
    """Drive a synthetic shape optimization; `solve(k, coeffs, state)` runs one analysis."""
    optimizer = opts.text("optimizer", "SLSQP").upper()
    target_cl = opts.number("lift_constraint")
    plan = optimization_plan(case, opts)
    n = plan["n_iter"]
    out.write("Optimizer %s, %d major iteration(s) planned, design variables: %s\n"
              % (optimizer, n, " ".join(plan["dvs"]) or "(none)"))
    out.write("Constraints: CL = %.6g, LE radius >= %.6g, thickness >= %.6g, volume >= %.6g\n\n"
              % (target_cl, plan["le_radius_c"], plan["thickness_c"], plan["volume_c"]))
    if optimizer not in OPT_LOGS:
        out.write("Optimizer %s is unknown to the stand-in; using SLSQP behaviour\n" % optimizer)
    n_sec = len(case.chords)
    out.write("Baseline trimmed from %.6g deg to the lift target CL = %.6g\n\n"
              % (case.alpha, target_cl))
    rows, fields = [], solver_field_names(case.solver, case.turbulence)
    case.write_initial(fields)
    baseline_dvs = optimized_dvs = None
    for k in range(n):
        p = (1.0 - math.exp(-3.0 * k / max(n - 1, 1))) / (1.0 - math.exp(-3.0)) if n > 1 else 0.0
        twist_delta = [0.0] + [(-2.0 * p * (i + 1) / (n_sec - 1)) if "twist" in plan["dvs"] else 0.0
                               for i in range(n_sec - 1)]
        if "shape" in plan["dvs"]:
            shape = [1.0 + 0.03 * p * (1 - 2.0 * i / max(n_sec - 1, 1)) for i in range(n_sec)]
        else:
            shape = [1.0] * n_sec
        eff = lerp(0.85, plan["eff_best"], p)
        prof = lerp(1.0, plan["prof_best"], p)
        twists = [t + d for t, d in zip(case.twists, twist_delta[1:])]
        sections = [([u * s for u in up], [l * s for l in lo])
                    for (up, lo), s in zip(case.sections, shape)]
        # Like a fixed-lift baseline evaluation, every design is analysed near the
        # lift target; the remaining lift error shrinks as the optimizer converges.
        feas = (2e-3 * abs(target_cl) + 1e-6) * 10.0 ** (-4.5 * p)
        trim = case.coefficients(0.0, twists, sections, efficiency=eff, profile_factor=prof)
        alpha = (target_cl - feas - trim["CL"]) / (trim["cl_alpha"] * math.pi / 180.0)
        coeffs = case.coefficients(alpha, twists, sections, efficiency=eff, profile_factor=prof)
        feas = abs(coeffs["CL"] - target_cl)
        optimality = 0.05 * 10.0 ** (-5.0 * k / max(n - 1, 1)) if plan["active"] else 0.05
        dvs = {"aoa": [alpha], "twist": twist_delta[1:],
               "shape": [v for (up, lo) in sections for v in up + lo]}
        if baseline_dvs is None:
            baseline_dvs = dvs
        optimized_dvs = dvs
        state = case.state(coeffs, shape_scale=shape, twist_delta=twist_delta,
                           optimization_iteration=k)
        out.write("Optimization major iteration %d\n" % k)
        extra = solve(k, coeffs, state) or {}
        for function in ["CD", "CL"] + sorted(extra_constraints or []):
            run_adjoint(out, 2 * k + (1 if function == "CD" else 2), function)
        con = {"CL": coeffs["CL"], "thickness": min(shape), "volume": mean(shape)}
        con.update(extra)
        rows.append({"iter": k, "obj": coeffs["CD"], "feasibility": feas,
                     "optimality": optimality, "con": con, "dvs": dvs})
        case.write_solution(str(k + 1), fields, state)
        out.write("Major iteration %d: CD %.8e CL %.8e feasibility %.3e optimality %.3e\n\n"
                  % (k, coeffs["CD"], coeffs["CL"], feas, optimality))
    exit_ok = plan["reached_optimum"]
    log_path, exit_status = write_optimizer_log(optimizer if optimizer in OPT_LOGS else "SLSQP",
                                                rows, exit_ok, sum(len(v) for v in dvs.values()))
    write_json("OptView.hst", {
        "format": "standin-optview-1", "optimizer": optimizer, "objective": "CD",
        "exit_status": exit_status, "iterations": rows,
        "final_obj": {"CD": rows[-1]["obj"]}, "final_con": rows[-1]["con"],
        "baseline_design_variables": baseline_dvs, "optimized_design_variables": optimized_dvs})
    write_scaling_report(report_dir, optimized_dvs)
    reduction = (rows[0]["obj"] - rows[-1]["obj"]) / rows[0]["obj"] * 100.0
    out.write("Optimization finished: CD %.8e -> %.8e (%.3f%% lower), optimizer log %s\n"
              % (rows[0]["obj"], rows[-1]["obj"], reduction, log_path))
    return rows
