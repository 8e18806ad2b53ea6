"""Stand-in plotting script: writes the figures of every -mode as small PNG files.

Figures are drawn from the files the stand-in tools left in the case (VTK
surfaces, logs, optimization history, wingbox mesh); they show synthetic data.
"""

import math
import os
import re
import sys

import standin_common as sc

WING, SYM = 0, 1
BASELINE_COLOURS = [(31, 119, 180), (214, 39, 40), (44, 160, 44), (255, 127, 14)]


def case_path(case_dir, name):
    return name if os.path.isabs(name) else os.path.normpath(os.path.join(case_dir, name))


def plots_dir(case_dir):
    folder = os.path.join(case_dir, "plots")
    os.makedirs(folder, exist_ok=True)
    return folder


def saved(path):
    print("Saved %s" % path)


def surface_tag(path, count):
    stem = os.path.splitext(os.path.basename(path))[0]
    tag = stem[len("boundary_"):] if stem.startswith("boundary_") else stem
    return "" if count == 1 else tag


# ---------------------------------------------------------------------------
# Mesh views
# ---------------------------------------------------------------------------


def plot_mesh(opts, case_dir):
    mesh_file = case_path(case_dir, opts.text("mesh_file", "VTK/boundary.vtp"))
    geometry_file = case_path(case_dir, opts.text("geometry_file", "wing.stl"))
    scale = opts.number("camera_scale", 0.9)
    if os.path.isfile(mesh_file):
        data = sc.read_vtp(mesh_file)
        points, tris = data["points"], data["tris"]
        patch = data["cell_data"].get("patchID", [WING] * len(tris))
        source = mesh_file
    elif os.path.isfile(geometry_file):
        points, tris = sc.read_stl(geometry_file)
        patch = [WING] * len(tris)
        source = geometry_file
        print("Warning: %s not found; drawing the surface of %s" % (mesh_file, geometry_file))
    else:
        sc.fail("neither %s nor %s exists" % (mesh_file, geometry_file))
    colours = [(205, 210, 222) if int(p) == WING else (236, 238, 242) for p in patch]
    layers = [1 if int(p) == WING else 0 for p in patch]
    outline = []
    if os.path.isfile(geometry_file) and source != geometry_file:
        gp, gt = sc.read_stl(geometry_file)
        edges = {}
        for tri in gt:
            for a, b in ((tri[0], tri[1]), (tri[1], tri[2]), (tri[2], tri[0])):
                key = (min(a, b), max(a, b))
                edges[key] = edges.get(key, 0) + 1
        # The root and tip sections of the STL are overlaid in red so that the
        # mesh can be checked against the geometry it was built from.
        ys = sorted({round(p[1], 9) for p in gp})
        side = {i for t in gt if len({round(gp[j][1], 9) for j in t}) > 1 for i in t}
        for a, b in edges:
            ya, yb = round(gp[a][1], 9), round(gp[b][1], 9)
            if ya == yb and ya in (ys[0], ys[-1]) and a in side and b in side:
                outline.append((gp[a], gp[b], (200, 30, 30)))
    folder = plots_dir(case_dir)
    for view in ("z", "y", "x", "3d"):
        path = os.path.join(folder, "wing_mesh_view_%s.png" % view)
        sc.render_surface(path, points, tris, view, scale,
                          "WING MESH - VIEW %s (%d FACES)" % (view.upper(), len(tris)),
                          colours, True, None, extra_lines=outline, layers=layers)
        saved(path)


def plot_wingbox(opts, case_dir):
    bdf = case_path(case_dir, opts.text("bdf_file", "wingbox.bdf"))
    if not os.path.isfile(bdf):
        sc.fail("%s not found (run the FEA mesh generator first)" % bdf)
    nodes, quads, props, _ = sc.read_bdf(bdf)
    if not quads:
        sc.fail("%s holds no CQUAD4 elements" % bdf)
    palette = {1: (170, 190, 230), 2: (170, 190, 230), 3: (235, 170, 90), 4: (120, 200, 140)}
    tris, colours, fills = [], [], []
    for q, pid in zip(quads, props):
        skin = pid in (1, 2)
        for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3])):
            tris.append(t)
            colours.append(palette.get(pid, (200, 200, 200)))
            fills.append(not skin)
    path = os.path.join(plots_dir(case_dir), "wingbox_mesh_view_3d.png")
    sc.render_surface(path, nodes, tris, "3d", opts.number("camera_scale", 0.9),
                      "WINGBOX FEA MESH (%d SHELLS)" % len(quads), colours, True, None,
                      fills=fills)
    saved(path)


# ---------------------------------------------------------------------------
# Convergence figures from logs
# ---------------------------------------------------------------------------


def read_log(opts, case_dir):
    path = case_path(case_dir, opts.text("log_file"))
    if not os.path.isfile(path):
        sc.fail("log file %s not found" % path)
    return path, sc.read_text(path)


def plot_residual(opts, case_dir):
    path, text = read_log(opts, case_dir)
    folder = plots_dir(case_dir)
    series = {}
    offset = 0
    for block in sc.primal_blocks(text):
        res = sc.init_residuals(block)
        length = max((len(v) for v in res.values()), default=0)
        for name, values in res.items():
            s = series.setdefault(name, {"x": [], "y": []})
            s["x"] += [offset + k + 1 for k in range(len(values))]
            s["y"] += values
        offset += length
    if not series:
        sc.fail("%s holds no flow residual lines ('<field> initRes: <value>')" % path)
    out = os.path.join(folder, "general_residual_cfd.png")
    sc.line_plot(out, [dict(label=n, **s) for n, s in series.items()],
                 "FLOW RESIDUALS (%s)" % os.path.basename(path), "ITERATION", "RESIDUAL",
                 logy=True)
    saved(out)
    adjoint = sc.adjoint_blocks(text)
    if adjoint:
        xs, ys, offset = [], [], 0
        for values in adjoint:
            xs += [offset + 5 * k for k in range(len(values))]
            ys += values
            offset += 5 * len(values)
        out = os.path.join(folder, "general_residual_adjoint.png")
        sc.line_plot(out, [{"label": "ADJOINT KSP", "x": xs, "y": ys}],
                     "ADJOINT RESIDUALS (%d SOLVES)" % len(adjoint), "ITERATION", "RESIDUAL",
                     logy=True)
        saved(out)
    nl = re.findall(r"NL:\s+NLBGS\s+(\d+)\s+;\s+(" + sc.NUM + r")\s+(" + sc.NUM + r")", text)
    if nl:
        x = list(range(1, len(nl) + 1))
        out = os.path.join(folder, "general_residual_nlbgs.png")
        sc.line_plot(out, [{"label": "ABSOLUTE", "x": x, "y": [float(r[1]) for r in nl]},
                           {"label": "RELATIVE", "x": x, "y": [float(r[2]) for r in nl]}],
                     "NLBGS COUPLING RESIDUALS", "COUPLING ITERATION", "RESIDUAL", logy=True)
        saved(out)


def plot_function(opts, case_dir):
    path, text = read_log(opts, case_dir)
    folder = plots_dir(case_dir)
    written = 0
    for name in ("CD", "CL", "CM"):
        values = sc.coefficient_series(text, name)
        if not values:
            continue
        out = os.path.join(folder, "general_function_%s.png" % name.lower())
        sc.line_plot(out, [{"label": name, "x": list(range(1, len(values) + 1)), "y": values}],
                     "%s HISTORY (FINAL %s)" % (name, sc.fmt(values[-1], 6)), "ITERATION", name)
        saved(out)
        written += 1
    if not written:
        sc.fail("%s holds no CD, CL or CM lines" % path)


def plot_opt_history(opts, case_dir):
    hist = case_path(case_dir, opts.text("hist_file", "OptView.hst"))
    log = case_path(case_dir, opts.text("optimizer_log", "opt_SLSQP.txt"))
    data = sc.read_opt_history(hist, log)
    rows = data["iterations"]
    folder = plots_dir(case_dir)
    for key, title in (("feasibility", "FEASIBILITY"), ("optimality", "OPTIMALITY")):
        pts = [(r["iter"], r.get(key)) for r in rows if r.get(key) is not None]
        if not pts:
            pts = [(r["iter"], 1e-16) for r in rows] or [(0, 1e-16)]
        out = os.path.join(folder, "general_opt_hst_%s.png" % key)
        sc.line_plot(out, [{"label": title, "x": [p[0] for p in pts],
                            "y": [max(p[1], 1e-16) for p in pts], "points": len(pts) < 3}],
                     "%s %s" % (data.get("optimizer", ""), title), "MAJOR ITERATION", title,
                     logy=True)
        saved(out)
    objs = [(r["iter"], r["obj"]) for r in rows if r.get("obj") is not None]
    if objs:
        out = os.path.join(folder, "general_opt_hst_objective.png")
        sc.line_plot(out, [{"label": "OBJECTIVE", "x": [p[0] for p in objs],
                            "y": [p[1] for p in objs]}],
                     "OBJECTIVE HISTORY", "MAJOR ITERATION", "OBJECTIVE")
        saved(out)


# ---------------------------------------------------------------------------
# Flow fields and pressure profiles from VTK surfaces
# ---------------------------------------------------------------------------


def field_values(data, field, ref, scaling, path):
    pd, fd = data["point_data"], data["field_data"]
    if field == "Cp":
        if "p" not in pd:
            sc.fail("%s has no point field p (export it with foamToVTK -fields after a solution)"
                    % path)
        values = [(p - ref) * scaling for p in pd["p"]]
        if fd.get("q_inf") and (max(abs(v) for v in values) > 50.0):
            print("Warning: -var_ref/-var_scaling do not match the solution (Cp up to %.3g); "
                  "using its free stream p_inf=%.6g q_inf=%.6g" % (max(abs(v) for v in values),
                                                                  fd["p_inf"], fd["q_inf"]))
            values = [(p - fd["p_inf"]) / fd["q_inf"] for p in pd["p"]]
        return values
    if field in ("U", "Umag"):
        if "U" not in pd:
            sc.fail("%s has no point field U (export it with foamToVTK -fields after a solution)"
                    % path)
        mags = [math.sqrt(sum(c * c for c in u)) for u in pd["U"]]
        values = [(m - ref) * scaling for m in mags]
        if fd.get("U_inf") and max(abs(v) for v in values) > 50.0:
            print("Warning: -var_ref/-var_scaling do not match the solution; using U_inf=%.6g"
                  % fd["U_inf"])
            values = [(m - fd["U_inf"]) / fd["U_inf"] for m in mags]
        return values
    if field not in pd:
        sc.fail("%s has no point field %s (available: %s)" % (path, field, " ".join(sorted(pd))))
    return [(v - ref) * scaling for v in pd[field]]


def mesh_files(opts, case_dir):
    return [case_path(case_dir, f) for f in opts.texts("mesh_file", ["VTK/boundary.vtp"])]


def plot_flow_field(opts, case_dir):
    field = opts.text("flow_field")
    lower = opts.number("var_lower")
    upper = opts.number("var_upper")
    ref = opts.number("var_ref", 0.0)
    scaling = opts.number("var_scaling", 1.0)
    label = opts.text("field_label", field)
    if upper <= lower:
        sc.fail("-var_upper (%g) must be larger than -var_lower (%g)" % (upper, lower))
    files = mesh_files(opts, case_dir)
    folder = plots_dir(case_dir)
    for path in files:
        if not os.path.isfile(path):
            sc.fail("surface file %s not found" % path)
        data = sc.read_vtp(path)
        values = field_values(data, field, ref, scaling, path)
        patch = data["cell_data"].get("patchID", [WING] * len(data["tris"]))
        colours = [sc.colour_map((sum(values[i] for i in t) / 3.0 - lower) / (upper - lower))
                   for t in data["tris"]]
        tag = surface_tag(path, len(files))
        name = "wing_flow_field_%s_3d%s.png" % (field, "_" + tag if tag else "")
        out = os.path.join(folder, name)
        sc.render_surface(out, data["points"], data["tris"], "3d", 0.9,
                          "%s %s" % (label, tag.upper()), colours, False, (label, lower, upper),
                          layers=[1 if int(p) == WING else 0 for p in patch])
        saved(out)


def slice_surface(data, cp, y0):
    """Points (x, z, cp) where the wing patch crosses the plane y = y0."""
    pts = data["points"]
    patch = data["cell_data"].get("patchID", [WING] * len(data["tris"]))
    found = {}
    for tri, pid in zip(data["tris"], patch):
        if int(pid) != WING:
            continue
        for a, b in ((tri[0], tri[1]), (tri[1], tri[2]), (tri[2], tri[0])):
            ya, yb = pts[a][1], pts[b][1]
            if (ya - y0) * (yb - y0) > 0 or ya == yb:
                continue
            t = (y0 - ya) / (yb - ya)
            x = sc.lerp(pts[a][0], pts[b][0], t)
            z = sc.lerp(pts[a][2], pts[b][2], t)
            found[(round(x, 9), round(z, 9))] = (x, z, sc.lerp(cp[a], cp[b], t))
    return list(found.values())


def plot_pressure_profile(opts, case_dir):
    ref = opts.number("reference_pressure")
    scale = opts.number("pressure_coefficient_scale")
    if scale == 0:
        sc.fail("-pressure_coefficient_scale must not be zero")
    lower = opts.number("var_lower")
    upper = opts.number("var_upper")
    fractions = opts.numbers("spanwise_fractions", [])
    chords = opts.numbers("spanwise_chords", [])
    xles = opts.numbers("spanwise_x", [])
    if not fractions:
        print("No -spanwise_fractions given: no pressure profile written")
        return
    files = mesh_files(opts, case_dir)
    surfaces = []
    for path in files:
        if not os.path.isfile(path):
            sc.fail("surface file %s not found" % path)
        data = sc.read_vtp(path)
        surfaces.append((path, data, field_values(data, "Cp", ref, 1.0 / scale, path)))
    span = opts.number("wing_span", None)
    max_y = max(p[1] for _, data, _ in surfaces for p in data["points"])
    if not span or span <= 0:
        span = max_y
    folder = plots_dir(case_dir)
    for k, frac in enumerate(fractions):
        y0 = sc.clamp(frac * span, 1e-6 * span, 0.999 * max_y)
        series = []
        for n, (path, data, cp) in enumerate(surfaces):
            section = slice_surface(data, cp, y0)
            if len(section) < 3:
                print("Warning: no wing section of %s at y = %.4g" % (path, y0))
                continue
            le = min(section, key=lambda s: s[0])
            te = max(section, key=lambda s: s[0])
            x_le = xles[k] if k < len(xles) else le[0]
            chord = chords[k] if k < len(chords) and chords[k] > 0 else (te[0] - le[0]) or 1.0
            upper_pts, lower_pts = [], []
            for x, z, c in section:
                zline = sc.lerp(le[1], te[1], (x - le[0]) / ((te[0] - le[0]) or 1.0))
                (upper_pts if z >= zline else lower_pts).append(((x - x_le) / chord, c))
            colour = BASELINE_COLOURS[n % len(BASELINE_COLOURS)]
            tag = surface_tag(path, len(surfaces)) or "CP"
            for pts, lab in ((sorted(upper_pts), tag.upper()), (sorted(lower_pts), "")):
                if pts:
                    series.append({"label": lab, "x": [p[0] for p in pts],
                                   "y": [p[1] for p in pts], "colour": colour})
        if not series:
            sc.fail("no wing section found at eta %.3g" % frac)
        suffix = "eta%03d" % int(round(frac * 100))
        out = os.path.join(folder, "wing_pressure_profile_%s.png" % suffix)
        sc.line_plot(out, series, "CP AT ETA %.3g (Y = %.4g M)" % (frac, y0), "X/C", "CP",
                     ylim=(lower, upper), invert_y=True)
        saved(out)


MODES = {
    "wing_plot_mesh": plot_mesh,
    "wing_plot_wingbox_mesh": plot_wingbox,
    "general_plot_residual": plot_residual,
    "general_plot_function": plot_function,
    "general_plot_optimization_history": plot_opt_history,
    "wing_plot_flow_field": plot_flow_field,
    "wing_plot_pressure_profile": plot_pressure_profile,
}


def main(argv):
    opts = sc.Options(argv)
    mode = opts.text("mode")
    if mode not in MODES:
        sc.fail("unknown -mode %s (known: %s)" % (mode, ", ".join(sorted(MODES))), 2)
    case_dir = opts.text("case_dir", ".")
    print("script_plot_results (stand-in): mode %s" % mode)
    MODES[mode](opts, case_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
