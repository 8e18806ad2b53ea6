"""Stand-in DAFoam driver: -task=run_model (one flow solution) or -task=run_driver
(shape optimization).  Writes a solver-like log to stdout and processor folders
holding a synthetic solution; no CFD is solved.
"""

import os
import sys

import standin_common as sc


def run_model(opts):
    out = sys.stdout
    case = sc.FlowCase(opts)
    case.banner(out, "DAFoam run_model")
    coeffs = case.flow_coefficients(out)
    warm = bool(case.initialize_from)
    names = sc.solver_field_names(case.solver, case.turbulence)
    case.write_initial(names)
    iters, converged, _ = sc.run_primal(
        out, 1, coeffs, case.fields, case.max_flow_iters, case.std_tol, case.slope_tol,
        case.convergence_iterations(warm), start_scale=1e-2 if warm else 1.0)
    state = case.state(coeffs, iterations=iters, converged=converged)
    case.write_solution(str(iters), names, state)
    out.write("Final CD %.10e CL %.10e CM %.10e after %d iterations (%s)\n"
              % (coeffs["CD"], coeffs["CL"], coeffs["CM"], iters,
                 "converged" if converged else "not converged"))
    out.write("Solution written to processor0..processor%d/%d\n" % (case.n_proc - 1, iters))
    return 0


def run_driver(opts):
    out = sys.stdout
    case = sc.FlowCase(opts)
    case.banner(out, "DAFoam run_driver")
    report_dir = os.path.join("reports", "script_run_dafoam")
    os.makedirs(report_dir, exist_ok=True)

    def solve(k, coeffs, state):
        sc.run_primal(out, k + 1, coeffs, case.fields, case.max_flow_iters, case.std_tol,
                      case.slope_tol, case.convergence_iterations(k > 0),
                      start_scale=1e-2 if k > 0 else 1.0)
        return {}

    sc.run_optimization(case, opts, out, solve, report_dir)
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
