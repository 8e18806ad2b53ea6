"""Stand-in coupled aero-structural driver (-task=run_model or -task=run_driver).

A synthetic flow solution is coupled with a beam estimate of the wingbox read
from wingbox.bdf through a block Gauss-Seidel loop whose log follows the
coupled-solver format (NLBGS iteration lines, coefficient lines, primal runs).
Structural results go to scenario1_NNN.f5 (a stand-in format, see f5tovtk).
"""

import math
import os
import sys

import standin_common as sc


class NonlinearBlockGS(object):
    """Coupling solver settings; the options -nlbgs_rel_tol/-nlbgs_abs_tol override them."""

    def __init__(self, maxiter=30, atol=1e-8, rtol=1e-6):
        self.maxiter, self.atol, self.rtol = maxiter, atol, rtol


DEFAULT_COUPLING = NonlinearBlockGS(maxiter=30, atol=1e-8, rtol=1e-6)

MATERIALS = {"aluminum": {"E": 70e9, "density": 2780.0, "yield": 324e6}}


class Wingbox(object):
    """Cantilever beam equivalent of the shell wingbox."""

    def __init__(self, path, thickness, safety, material, out):
        if not os.path.isfile(path):
            sc.fail("%s not found: run the FEA mesh generation first" % path)
        self.nodes, self.quads, self.props, self.info = sc.read_bdf(path)
        if not self.quads:
            sc.fail("%s holds no shell elements" % path)
        if material not in MATERIALS:
            out.write("Warning: material %s is not supported by the stand-in; using aluminum\n"
                      % material)
        self.mat = MATERIALS.get(material, MATERIALS["aluminum"])
        self.t = thickness
        self.safety = safety
        ys = [p[1] for p in self.nodes]
        self.y0, self.length = min(ys), max(ys) - min(ys)
        root = [p for p in self.nodes if abs(p[1] - self.y0) < 1e-9]
        self.width = max(p[0] for p in root) - min(p[0] for p in root)
        self.height = max(p[2] for p in root) - min(p[2] for p in root)
        self.inertia = 0.5 * self.width * self.t * self.height ** 2 \
            + 2.0 * self.t * self.height ** 3 / 12.0
        self.mass = sum(self._area(q) for q in self.quads) * self.t * self.mat["density"]

    def _area(self, q):
        a, b, c, d = (self.nodes[i] for i in q)
        u = [c[k] - a[k] for k in range(3)]
        v = [d[k] - b[k] for k in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        return 0.5 * math.sqrt(sum(x * x for x in n))

    def respond(self, lift):
        w = lift / max(self.length, 1e-6)
        ei = self.mat["E"] * max(self.inertia, 1e-12)
        tip = w * self.length ** 4 / (8.0 * ei)
        moment = 0.5 * w * self.length ** 2
        stress = moment * 0.5 * self.height / max(self.inertia, 1e-12)
        failure = stress * self.safety / self.mat["yield"]
        return {"tip": tip, "stress": stress, "failure": failure,
                "ks_failure": failure * 1.02 + 0.01}

    def write_f5(self, path, lift, title):
        r = self.respond(lift)
        disp, fail_e, comp = [], [], []
        for _, y, _ in self.nodes:
            xi = sc.clamp((y - self.y0) / (self.length or 1.0), 0.0, 1.0)
            disp.append((0.0, 0.0, r["tip"] * xi * xi * (6 - 4 * xi + xi * xi) / 3.0))
        for q, pid in zip(self.quads, self.props):
            yc = sum(self.nodes[i][1] for i in q) / 4.0
            xi = sc.clamp((yc - self.y0) / (self.length or 1.0), 0.0, 1.0)
            fail_e.append(r["failure"] * (1.0 - xi) ** 2 * (1.0 if pid in (1, 2) else 0.4))
            comp.append(pid)
        sc.write_f5(path, {"title": title, "nodes": self.nodes, "quads": self.quads,
                           "displacement": disp, "failure": fail_e,
                           "thickness": [self.t] * len(self.quads), "component": comp,
                           "ks_failure": r["ks_failure"], "mass": self.mass})
        return r


class CoupledCase(object):
    def __init__(self, opts, out):
        self.out = out
        self.flow = sc.FlowCase(opts)
        self.min_iters = opts.integer("primal_min_iters", 0)
        self.rtol = opts.number("nlbgs_rel_tol", DEFAULT_COUPLING.rtol)
        self.atol = opts.number("nlbgs_abs_tol", DEFAULT_COUPLING.atol)
        self.struct = Wingbox("wingbox.bdf", opts.number("struct_panel_thickness", 0.01),
                              opts.number("struct_safety_factor", 1.5),
                              opts.text("struct_material", "aluminum"), out)
        self.q = sc.freestream(self.flow.mach)["q_inf"]
        self.primal_runs = 0
        self.iterations = 0

    def banner(self, title):
        self.flow.banner(self.out, title)
        s = self.struct
        self.out.write("Wingbox: %d shells, length %.4g m, box %.4g x %.4g m, panel %.4g m, "
                       "mass %.5g kg\n" % (len(s.quads), s.length, s.width, s.height, s.t, s.mass))
        self.out.write("Coupling: NonlinearBlockGS rtol %.3g atol %.3g maxiter %d\n\n"
                       % (self.rtol, self.atol, DEFAULT_COUPLING.maxiter))

    def solve(self, coeffs, f5_path, warm=False, title="scenario1"):
        """Coupled flow/structure iterations; returns the converged coefficients."""
        flow = self.flow
        lift = self.q * coeffs["reference_area"] * coeffs["CL"]
        tip = self.struct.respond(lift)["tip"]
        washout = math.degrees(tip / max(self.struct.length, 1e-6)) \
            * (0.15 + math.tan(math.radians(abs(sum(flow.sweeps) / len(flow.sweeps)))))
        slope = coeffs["cl_alpha"] * math.pi / 180.0
        abs0 = max(10.0 * tip, 1e-4)
        ratio = 0.05
        result, first = None, None
        for k in range(1, DEFAULT_COUPLING.maxiter + 1):
            theta = washout * (1.0 - ratio ** (k - 1))
            cl = coeffs["CL"] - 0.3 * slope * theta
            scale = cl / coeffs["CL"] if coeffs["CL"] else 1.0
            step = dict(coeffs, CL=cl, CD=coeffs["CD"] * (0.6 + 0.4 * scale * scale),
                        CM=coeffs["CM"] * scale)
            self.primal_runs += 1
            iters, _, _ = sc.run_primal(
                self.out, self.primal_runs, step, flow.fields, flow.max_flow_iters, flow.std_tol,
                flow.slope_tol, flow.convergence_iterations(warm or k > 1),
                start_scale=1e-2 if (warm or k > 1) else 1.0, min_iters=self.min_iters)
            self.iterations += iters
            r = self.struct.respond(self.q * coeffs["reference_area"] * cl)
            self.out.write("TACS: tip displacement %.6e m, KS failure %.6f, wingbox mass %.6g kg\n"
                           % (r["tip"], r["ks_failure"], self.struct.mass))
            abs_res = abs0 * ratio ** (k - 1) * (1.0 + 0.1 * math.sin(k))
            first = first or abs_res
            rel_res = abs_res / first
            self.out.write("NL: NLBGS %d ; %.8e %.8e\n" % (k, abs_res, rel_res))
            result = step
            if abs_res < self.atol and rel_res < self.rtol:
                self.out.write("NL: NLBGS Converged in %d iterations\n\n" % k)
                break
        else:
            self.out.write("NL: NLBGS reached maxiter without meeting the tolerances\n\n")
        r = self.struct.write_f5(f5_path, self.q * coeffs["reference_area"] * result["CL"], title)
        self.out.write("Wrote %s (KS failure %.6f)\n\n" % (f5_path, r["ks_failure"]))
        result["ks_failure"] = r["ks_failure"]
        return result


def run_model(opts):
    out = sys.stdout
    case = CoupledCase(opts, out)
    case.banner("DAFoam aero-structural run_model")
    flow = case.flow
    coeffs = flow.flow_coefficients(out)
    names = sc.solver_field_names(flow.solver, flow.turbulence)
    flow.write_initial(names)
    final = case.solve(coeffs, "scenario1_000.f5", warm=bool(flow.initialize_from))
    state = flow.state(final, iterations=case.iterations)
    flow.write_solution(str(case.iterations), names, state)
    out.write("Final CD %.10e CL %.10e CM %.10e after %d coupled flow iterations\n"
              % (final["CD"], final["CL"], final["CM"], case.iterations))
    return 0


def run_driver(opts):
    out = sys.stdout
    case = CoupledCase(opts, out)
    case.banner("DAFoam aero-structural run_driver")
    report_dir = os.path.join("reports", "script_run_dafoam_aero_struct")
    os.makedirs(report_dir, exist_ok=True)

    def solve(k, coeffs, state):
        final = case.solve(coeffs, "scenario1_%03d.f5" % k, warm=k > 0,
                           title="scenario1 iteration %d" % k)
        state["cl"], state["cd"] = final["CL"], final["CD"]
        return {"ks_failure": final["ks_failure"], "mass": case.struct.mass}

    sc.run_optimization(case.flow, opts, out, solve, report_dir, ["ks_failure"])
    return 0


def main(argv):
    opts = sc.Options(argv)
    task = opts.text("task")
    if task == "run_model":
        return run_model(opts)
    if task == "run_driver":
        return run_driver(opts)
    sc.fail("unknown -task=%s (expected run_model or run_driver)" % task, 2)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
