"""Stand-in workflow script: case preparation, exports and analysis JSON writers.

Usage: python script_workflow_helpers.py <subcommand> --option value ...
The analysis writers read the logs and files the stand-in tools left in the
case; the values they report are derived from synthetic runs.
"""

import math
import os
import re
import shutil
import sys

import standin_common as sc


# ---------------------------------------------------------------------------
# Case preparation
# ---------------------------------------------------------------------------

_CONTROL_DICT = """application     {solver};

startFrom       latestTime;
startTime       0;
stopAt          endTime;
endTime         1000;
deltaT          1;
writeControl    timeStep;
writeInterval   1000;
purgeWrite      0;
writeFormat     ascii;
writePrecision  12;
writeCompression off;
timeFormat      general;
timePrecision   8;
runTimeModifiable true;
"""

_FV_SCHEMES = """ddtSchemes      { default steadyState; }
gradSchemes     { default cellLimited Gauss linear 1; }
divSchemes      { default none; div(phi,U) bounded Gauss linearUpwindV grad(U); }
laplacianSchemes { default Gauss linear corrected; }
interpolationSchemes { default linear; }
snGradSchemes   { default corrected; }
wallDist        { method meshWave; }
"""

_FV_SOLUTION = """solvers
{
    "(p|p_rgh)"     { solver GAMG; smoother GaussSeidel; relTol 0.1; tolerance 0; }
    "(U|T|e|h|nuTilda|k|omega)" { solver smoothSolver; smoother GaussSeidel; relTol 0.1; tolerance 0; }
}
SIMPLE
{
    nNonOrthogonalCorrectors 0;
}
relaxationFactors
{
    fields { p 0.3; }
    equations { ".*" 0.7; }
}
"""


def prepare_wing_case(opts):
    profiles = opts.texts("airfoil_profiles")
    n = opts.integer("n_cst_coeffs")
    solver = opts.text("solver_name")
    turbulence = opts.text("turbulence_model")
    case_dir = opts.text("case_dir")
    if n < 1:
        sc.fail("--n-cst-coeffs must be at least 1, got %d" % n)
    if not os.path.isdir(case_dir):
        sc.fail("--case-dir %s is not a directory" % case_dir)
    expected = 2 * n * len(profiles)
    if opts.has("cst_coeffs"):
        coeffs = opts.numbers("cst_coeffs", [])
        if len(coeffs) != expected:
            sc.fail("--cst-coeffs needs 2 x %d x %d = %d values for %d profile(s), got %d"
                    % (n, len(profiles), expected, len(profiles), len(coeffs)))
        source = "given"
    else:
        stations = sc.chord_stations(80)
        coeffs = []
        notes = []
        for name in profiles:
            zu, zl = sc.airfoil_shape(name, stations, case_dir, notes)
            coeffs += sc.cst_fit(zu, stations, n) + sc.cst_fit(zl, stations, n)
        for note in notes:
            print("Warning: " + note)
        source = "fitted"
    print("Preparing case %s for %s (%s), %d section(s), %d CST coefficients per surface"
          % (os.path.abspath(case_dir), solver, turbulence, len(profiles), n))
    for k, name in enumerate(profiles):
        block = coeffs[2 * n * k:2 * n * (k + 1)]
        t, c = sc.cst_thickness_camber(block[:n], block[n:])
        print("  section %d %-12s upper %s" % (k, name, " ".join("%.5f" % v for v in block[:n])))
        print("  %-23s lower %s  (t/c %.4f, camber %.4f)"
              % ("", " ".join("%.5f" % v for v in block[n:]), t, c))
    system = os.path.join(case_dir, "system")
    sc.write_text(os.path.join(system, "controlDict"),
                  sc.foam_header("dictionary", "system", "controlDict")
                  + _CONTROL_DICT.format(solver=solver))
    sc.write_text(os.path.join(system, "fvSchemes"),
                  sc.foam_header("dictionary", "system", "fvSchemes") + _FV_SCHEMES)
    sc.write_text(os.path.join(system, "fvSolution"),
                  sc.foam_header("dictionary", "system", "fvSolution") + _FV_SOLUTION)
    sc.write_text(os.path.join(case_dir, "constant", "turbulenceProperties"),
                  sc.foam_header("dictionary", "constant", "turbulenceProperties")
                  + "simulationType  RAS;\n\nRAS\n{\n    RASModel        %s;\n    turbulence      on;\n"
                    "    printCoeffs     off;\n}\n" % turbulence)
    sc.write_json(os.path.join(system, "standin_solver.json"),
                  {"solver_name": solver, "turbulence_model": turbulence,
                   "n_cst_coeffs": n, "airfoil_profiles": profiles})
    sc.write_json(os.path.join(case_dir, "cst_coeffs.prepare.json"),
                  {"cst_coeffs": coeffs, "n_cst_coeffs": n, "airfoil_profiles": profiles,
                   "source": source, "solver_name": solver})
    print("Wrote system/controlDict (application %s) and cst_coeffs.prepare.json (%d values, %s)"
          % (solver, len(coeffs), source))


def solution_time(folder):
    """Latest non-zero time folder (or processor0 time folder) holding field files."""
    for base in (folder, os.path.join(folder, "processor0")):
        for name in reversed(sc.time_dirs(base)):
            path = os.path.join(base, name)
            if float(name) > 0 and any(os.path.isfile(os.path.join(path, f))
                                       for f in os.listdir(path)):
                return path, name
    return None, None


def stage_warm_start(opts):
    source = opts.text("initialize_from")
    case_dir = opts.text("case_dir")
    if not os.path.isabs(source):
        source = os.path.join(case_dir, source)
    if not os.path.isdir(source):
        sc.fail("--initialize-from %s is not an existing directory" % source)
    path, name = solution_time(source)
    if path is None:
        sc.fail("--initialize-from %s holds no solution (no time folder with fields)" % source)
    target = os.path.join(case_dir, "0")
    os.makedirs(target, exist_ok=True)
    copied = []
    for entry in sorted(os.listdir(path)):
        src = os.path.join(path, entry)
        if os.path.isfile(src):
            text = sc.read_text(src).replace('location    "%s"' % name, 'location    "0"')
            sc.write_text(os.path.join(target, entry), text)
            copied.append(entry)
        elif os.path.isdir(src):
            shutil.copytree(src, os.path.join(target, entry), dirs_exist_ok=True)
    sc.write_json(os.path.join(target, "uniform", "standin_warmstart.json"),
                  {"source": os.path.abspath(source), "time": name, "fields": copied})
    print("Staged warm start: fields %s of time %s from %s into %s"
          % (" ".join(copied), name, os.path.abspath(source), target))


# ---------------------------------------------------------------------------
# Optimization exports
# ---------------------------------------------------------------------------


def export_boundary_vtks(opts):
    case_dir = opts.text("case_dir")
    solved = [t for t in sc.time_dirs(case_dir)
              if float(t) > 0 and sc.load_flow_state(case_dir, t) is not None]
    if not solved:
        sc.fail("no solved time folder in %s (was reconstructPar run?)" % case_dir)
    for label, time_name in (("baseline", solved[0]), ("optimized", solved[-1])):
        path = os.path.join(case_dir, "VTK", "boundary_%s.vtp" % label)
        state = sc.load_flow_state(case_dir, time_name)
        _, fields = sc.export_boundary(case_dir, path, state)
        print("Exported %s boundary (time %s, CD %.6g, CL %.6g) to %s with fields %s"
              % (label, time_name, state["cd"], state["cl"], path, " ".join(fields)))


def export_structural_vtks(opts):
    case_dir = opts.text("case_dir")
    vtks = sorted(f for f in os.listdir(case_dir) if re.match(r"^scenario1_\d+\.vtk$", f))
    f5s = sorted(f for f in os.listdir(case_dir) if re.match(r"^scenario1_\d+\.f5$", f))
    if not vtks and not f5s:
        sc.fail("no scenario1_*.vtk or scenario1_*.f5 structural results in %s" % case_dir)
    for label, pick in (("baseline", 0), ("optimized", -1)):
        target = os.path.join(case_dir, "structure_%s.vtk" % label)
        if vtks:
            shutil.copyfile(os.path.join(case_dir, vtks[pick]), target)
            print("Exported %s structure from %s to %s" % (label, vtks[pick], target))
        else:
            sc.f5_to_vtk(os.path.join(case_dir, f5s[pick]), target)
            print("Exported %s structure from %s to %s" % (label, f5s[pick], target))


# ---------------------------------------------------------------------------
# Mesh analyses
# ---------------------------------------------------------------------------


def last_report(text):
    start = text.rfind("Mesh stats")
    if start < 0:
        start = text.rfind("Checking geometry")
    return text[start:] if start >= 0 else text


def parse_check_mesh(text):
    report = last_report(text)

    def grab(pattern, cast=float):
        found = re.findall(pattern, report, re.MULTILINE)
        if not found:
            return None
        value = found[-1] if isinstance(found[-1], str) else found[-1][0]
        try:
            return cast(value)
        except ValueError:
            return None

    metrics = {
        "n_cells": grab(r"^\s*cells:\s+(\d+)", int),
        "max_nonorthogonality": grab(r"Mesh non-orthogonality Max:\s*(" + sc.NUM + ")"),
        "avg_nonorthogonality": grab(r"Mesh non-orthogonality Max:\s*" + sc.NUM
                                     + r"\s+average:\s*(" + sc.NUM + ")"),
        "severe_nonorthogonal_faces": grab(r"Number of severely non-orthogonal \(>\s*[\d.]+ degrees\)"
                                           r" faces:\s*(\d+)", int),
        "max_skewness": grab(r"Max skewness\s*=\s*(" + sc.NUM + ")"),
        "max_aspect_ratio": grab(r"Max aspect ratio\s*=\s*(" + sc.NUM + ")"),
    }
    if metrics["max_skewness"] is None:
        metrics["max_skewness"] = grab(r"Max skewness:\s*(" + sc.NUM + ")")
    if metrics["max_aspect_ratio"] is None:
        metrics["max_aspect_ratio"] = grab(r"Max aspect ratio:\s*(" + sc.NUM + ")")
    if metrics["severe_nonorthogonal_faces"] is None and metrics["max_nonorthogonality"] is not None:
        metrics["severe_nonorthogonal_faces"] = 0
    metrics["n_points"] = grab(r"^\s*points:\s+(\d+)", int)
    metrics["n_faces"] = grab(r"^\s*faces:\s+(\d+)", int)
    metrics["mesh_ok"] = "Mesh OK." in report
    failed = re.findall(r"Failed (\d+) mesh checks", report)
    metrics["failed_checks"] = int(failed[-1]) if failed else 0
    return metrics


def existing(case_dir, names):
    return [n for n in names if os.path.exists(os.path.join(case_dir, n))]


def write_mesh_analysis(opts):
    log = opts.text("log_file")
    metrics_file = opts.text("metrics_file")
    analysis_file = opts.text("analysis_file")
    if not os.path.isfile(log):
        sc.fail("log file %s not found" % log)
    text = sc.read_text(log)
    if "Mesh stats" not in text and "Checking geometry" not in text:
        sc.fail("%s holds no checkMesh report (run checkMesh >> %s first)" % (log, log))
    metrics = parse_check_mesh(text)
    sc.write_json(metrics_file, metrics)
    outputs = existing(".", ["constant/polyMesh", "VTK/boundary.vtp", "wing.stl", "log_mesh.txt"])
    summary = {"outputs": outputs, "log_file": log, "metrics_file": metrics_file,
               "n_checkmesh_reports": text.count("Mesh stats"), "mesh_ok": metrics["mesh_ok"]}
    sc.write_json(analysis_file, summary)
    print("Wrote %s: %s" % (metrics_file, ", ".join("%s=%s" % kv for kv in metrics.items())))
    print("Wrote %s: outputs %s" % (analysis_file, " ".join(outputs)))


def write_fea_mesh_analysis(opts):
    analysis_file = opts.text("analysis_file")
    outputs = existing(".", ["wingbox.bdf", "wingbox.dat", "log_fea_mesh.txt"])
    summary = {"outputs": outputs}
    if "wingbox.bdf" in outputs:
        nodes, quads, props, info = sc.read_bdf("wingbox.bdf")
        names = {1: "upper_skin", 2: "lower_skin", 3: "spars", 4: "ribs"}
        summary.update({
            "n_nodes": len(nodes), "n_elements": len(quads),
            "elements_by_component": {names.get(p, str(p)): props.count(p)
                                      for p in sorted(set(props))},
            "n_ribs": int(info["n_ribs"]) if "n_ribs" in info else None,
            "n_spars": int(info["n_spars"]) if "n_spars" in info else None,
            "bounding_box": [[min(n[k] for n in nodes) for k in range(3)],
                             [max(n[k] for n in nodes) for k in range(3)]] if nodes else None})
    sc.write_json(analysis_file, summary)
    print("Wrote %s: outputs %s" % (analysis_file, " ".join(outputs)))


# ---------------------------------------------------------------------------
# Flow analysis
# ---------------------------------------------------------------------------


def write_cfd_analysis(opts):
    log = opts.text("log_file")
    output = opts.text("output_file")
    tail = opts.integer("tail", 10)
    if not os.path.isfile(log):
        sc.fail("log file %s not found" % log)
    text = sc.read_text(log)
    block = sc.primal_blocks(text)[-1]
    cd = sc.coefficient_series(block, "CD")
    cl = sc.coefficient_series(block, "CL")
    cm = sc.coefficient_series(block, "CM")
    drops = {}
    for name, values in sc.init_residuals(block).items():
        drops[name] = sc.drop_orders(values)
    converged = re.search(r"Function\s+CD\s+std\s+(" + sc.NUM + r")\s+satisfied the prescribed "
                          r"tolerance\s+(" + sc.NUM + ")", block)
    metrics = {
        "has_nan_inf": sc.has_nan_inf(text),
        "cd_stddev": sc.sample_std(cd[-tail:]),
        "residual_drop_orders": drops,
        "n_primal_runs": len(re.findall(r"Running Primal Solver\s+\d+", text)),
        "final_cd": cd[-1] if cd else None,
        "final_cl": cl[-1] if cl else None,
        "final_cm": cm[-1] if cm else None,
        "n_iterations": len(cd),
        "primal_converged": converged is not None,
        "cd_stddev_window": min(tail, len(cd)),
    }
    sc.write_json(output, metrics)
    print("Wrote %s: final CD %s CL %s CM %s, CD std %s, weakest residual drop %s orders"
          % (output, metrics["final_cd"], metrics["final_cl"], metrics["final_cm"],
             metrics["cd_stddev"], min((v for v in drops.values() if v is not None), default=None)))


# ---------------------------------------------------------------------------
# Coupled (aero-structural) log analysis
# ---------------------------------------------------------------------------

_N = r"([\d.eE+\-]+)"
_INIT_RES_FIELDS = ("U0", "U1", "U2", "he", "p", "nuTilda")


def parse_aero_struct_log(path):
    text = sc.read_text(path)
    iters = [{"iter": int(m.group(1)), "abs_res": float(m.group(2)), "rel_res": float(m.group(3))}
             for m in re.finditer(r"NL:\s+NLBGS\s+(\d+)\s+;\s+" + _N + r"\s+" + _N, text)]
    cuts = [m.start() for m in re.finditer(r"NL:\s+NLBGS\s+\d+\s+;", text)]
    bounds = [0] + cuts + [len(text)]
    blocks = [text[a:b] for a, b in zip(bounds, bounds[1:])]
    coeffs = {"CD": [], "CL": [], "CM": []}
    for block in blocks:
        for name in coeffs:
            found = re.findall("^" + name + r":\s*" + _N + r"(?:\s+\w+:\s*" + _N + ")?", block,
                               re.MULTILINE)
            if found:
                first, second = found[-1]
                coeffs[name].append(float(second or first))
    primal = list(re.finditer(r"Running Primal Solver\s+\d+", text))
    last_block = text[primal[-1].start():] if primal else text
    last_init = {f: [float(v) for v in re.findall("^" + f + r"\s+initRes:\s*" + _N, last_block,
                                                   re.MULTILINE)]
                 for f in _INIT_RES_FIELDS}
    return {
        "has_nan_inf": sc.has_nan_inf(text),
        "n_nlbgs": len(iters),
        "nlbgs_converged": "NL: NLBGS Converged" in text,
        "nlbgs_iters": iters,
        "nlbgs_cd": coeffs["CD"], "nlbgs_cl": coeffs["CL"], "nlbgs_cm": coeffs["CM"],
        "n_primal_runs": len(primal),
        "n_cfd_converged": len(re.findall(r"Function\s+CD\s+std\s+" + _N
                                          + r"\s+satisfied the prescribed tolerance\s+" + _N,
                                          text)),
        "last_init_res": last_init,
    }


def parse_nlbgs_tolerances(script_file):
    if not os.path.isfile(script_file):
        return None, None
    text = sc.read_text(script_file)
    out = []
    for key in ("rtol", "atol"):
        m = re.search(r"NonlinearBlockGS\s*\([^)]*" + key + r"\s*=\s*" + _N, text)
        out.append(float(m.group(1)) if m else None)
    return tuple(out)


def orders_above_tol(value, tol):
    if value is None or tol is None or value <= 0.0 or tol <= 0.0:
        return None
    return math.log10(float(value) / float(tol))


def build_aero_struct_metrics(data, script_file, rel_tol, abs_tol):
    rtol, atol = rel_tol, abs_tol
    if rtol is None or atol is None:
        parsed_r, parsed_a = parse_nlbgs_tolerances(script_file)
        rtol = parsed_r if rtol is None else rtol
        atol = parsed_a if atol is None else atol
    iters = data["nlbgs_iters"]
    final_abs = iters[-1]["abs_res"] if iters else None
    final_rel = iters[-1]["rel_res"] if iters else None
    series = {"CD": data["nlbgs_cd"], "CL": data["nlbgs_cl"], "CM": data["nlbgs_cm"]}

    def delta(values):
        return abs(values[-1] - values[-2]) if len(values) >= 2 else None

    force_std = {k: sc.sample_std(v) for k, v in series.items()}
    valid = [v for v in force_std.values() if v is not None]
    drops = {}
    for field, values in data["last_init_res"].items():
        drops[field] = -math.log10(values[-1]) if values and values[-1] > 0.0 else None
    return {
        "has_nan_inf": data["has_nan_inf"], "nlbgs_converged": data["nlbgs_converged"],
        "n_nlbgs": data["n_nlbgs"], "n_primal_runs": data["n_primal_runs"],
        "n_cfd_converged": data["n_cfd_converged"], "rtol": rtol, "atol": atol,
        "final_cd": series["CD"][-1] if series["CD"] else None,
        "final_cl": series["CL"][-1] if series["CL"] else None,
        "final_cm": series["CM"][-1] if series["CM"] else None,
        "final_abs_residual": final_abs, "final_rel_residual": final_rel,
        "final_abs_tol_orders": orders_above_tol(final_abs, atol),
        "final_rel_tol_orders": orders_above_tol(final_rel, rtol),
        "cd_delta_last_two": delta(series["CD"]), "cl_delta_last_two": delta(series["CL"]),
        "cm_delta_last_two": delta(series["CM"]),
        "force_std": force_std, "worst_force_std": max(valid) if valid else None,
        "last_primal_residual_drop_orders": drops, "nlbgs_iters": iters,
    }


def write_aero_struct_analysis(opts):
    log = opts.text("log_file")
    output = opts.text("output_file")
    script = opts.text("script_file", "script_run_dafoam_aero_struct.py")
    if not os.path.isfile(log):
        sc.fail("log file %s not found" % log)
    metrics = build_aero_struct_metrics(parse_aero_struct_log(log), script,
                                        opts.number("nlbgs_rel_tol", None),
                                        opts.number("nlbgs_abs_tol", None))
    sc.write_json(output, metrics)
    print("Wrote %s: %d coupling iterations, converged %s, final CD %s CL %s, worst force std %s"
          % (output, metrics["n_nlbgs"], metrics["nlbgs_converged"], metrics["final_cd"],
             metrics["final_cl"], metrics["worst_force_std"]))


# ---------------------------------------------------------------------------
# Optimization analysis
# ---------------------------------------------------------------------------


def read_scaling_report(path):
    """Design-variable names and sizes from the driver's scaling report table rows."""
    if not os.path.isfile(path):
        return None
    rows = re.findall(r"<tr><td>([^<]+)</td><td>(\d+)</td>", sc.read_text(path))
    return {name: int(size) for name, size in rows}


def write_optimization_analysis(opts):
    opt_log = opts.text("log_file")
    hist_file = opts.text("hist_file")
    report = opts.text("scaling_report_file", None)
    n_cst = opts.integer("n_cst_coeffs")
    n_sections = opts.integer("n_sections")
    output = opts.text("output_file")
    run_log = opts.text("run_log_file", "log_optimization.txt")
    hist = sc.read_opt_history(hist_file, opt_log)
    rows = hist["iterations"]
    if not rows:
        sc.fail("the optimization history holds no iteration")
    exit_status = hist.get("exit_status")
    texts = []
    if os.path.isfile(opt_log):
        parsed = sc.parse_optimizer_log(opt_log)
        exit_status = parsed["exit"] or exit_status
        texts.append(sc.read_text(opt_log))
    else:
        print("Warning: optimizer log %s not found; exit status from %s" % (opt_log, hist_file))
    flow_drops, adjoint_drop = {}, None
    last_converged, tol_val, tol_thr = None, None, None
    if os.path.isfile(run_log):
        text = sc.read_text(run_log)
        texts.append(text)
        block = sc.primal_blocks(text)[-1]
        flow_drops = {k: sc.drop_orders(v) for k, v in sc.init_residuals(block).items()}
        m = re.search(r"Function\s+CD\s+std\s+(" + sc.NUM + r")\s+satisfied the prescribed "
                      r"tolerance\s+(" + sc.NUM + ")", block)
        last_converged = m is not None
        if m:
            tol_val, tol_thr = float(m.group(1)), float(m.group(2))
        adjoint = sc.adjoint_blocks(text)
        if adjoint:
            adjoint_drop = sc.drop_orders(adjoint[-1])
    else:
        print("Warning: run log %s not found; residual metrics are null" % run_log)
    obj0, obj1 = rows[0].get("obj"), rows[-1].get("obj")
    reduction = (obj0 - obj1) / abs(obj0) * 100.0 if obj0 not in (None, 0) and obj1 is not None \
        else None
    dv_sizes = read_scaling_report(report) if report else None

    def grouped(dvs):
        if not isinstance(dvs, dict):
            return dvs
        out = {}
        for name, values in dvs.items():
            if name == "shape" and isinstance(values, list) and len(values) == 2 * n_cst * n_sections:
                out[name] = [values[2 * n_cst * s:2 * n_cst * (s + 1)] for s in range(n_sections)]
            else:
                out[name] = values
        return out

    metrics = {
        "optimizer": hist.get("optimizer"),
        "exit_status": exit_status,
        "has_nan_inf": any(sc.has_nan_inf(t) for t in texts),
        "opt_iters": [{k: r.get(k) for k in ("iter", "obj", "feasibility", "optimality")}
                      for r in rows],
        "objective_initial": obj0,
        "objective_final": obj1,
        "objective_reduction_pct": reduction,
        "final_feasibility": rows[-1].get("feasibility"),
        "final_optimality": rows[-1].get("optimality"),
        "last_primal_converged": last_converged,
        "last_tol_val": tol_val,
        "last_tol_thr": tol_thr,
        "flow_residual_drop_orders": flow_drops,
        "adjoint_residual_drop_orders": adjoint_drop,
        "final_obj": hist.get("final_obj", {"CD": obj1}),
        "final_con": hist.get("final_con", rows[-1].get("con")),
        "baseline_design_variables": grouped(hist.get("baseline_design_variables")),
        "optimized_design_variables": grouped(hist.get("optimized_design_variables")),
    }
    if dv_sizes:
        metrics["design_variable_sizes"] = dv_sizes
    sc.write_json(output, metrics)
    print("Wrote %s: %s, %d iterations, objective %s -> %s (%s%%), feasibility %s"
          % (output, metrics["optimizer"], len(rows), obj0, obj1,
             None if reduction is None else round(reduction, 4), metrics["final_feasibility"]))


SUBCOMMANDS = {
    "prepare-wing-case": prepare_wing_case,
    "stage-warm-start": stage_warm_start,
    "export-optimization-boundary-vtks": export_boundary_vtks,
    "export-optimization-structural-vtks": export_structural_vtks,
    "write-mesh-analysis": write_mesh_analysis,
    "write-fea-mesh-analysis": write_fea_mesh_analysis,
    "write-cfd-analysis": write_cfd_analysis,
    "write-aero-struct-analysis": write_aero_struct_analysis,
    "write-optimization-analysis": write_optimization_analysis,
    "write-aero-struct-optimization-analysis": write_optimization_analysis,
}


def main(argv):
    if not argv or argv[0] not in SUBCOMMANDS:
        sc.fail("usage: script_workflow_helpers.py <subcommand> [options]; subcommands: %s"
                % ", ".join(sorted(SUBCOMMANDS)), 2)
    SUBCOMMANDS[argv[0]](sc.Options(argv[1:], long_options=True))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
