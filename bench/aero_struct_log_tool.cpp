// Generates realistic coupled aero-structural logs and parses them, for the
// coupled-log benchmark (aero_struct_log_bench.py drives it).
//
//   aero_struct_log_tool generate MEGABYTES PATH [SEED]
//   aero_struct_log_tool parse PATH
//
// A generated log follows a coupled run: coupling iterations, each with a
// flow solution of a few hundred iterations (solver residual lines, time step
// continuity, execution time), initial residuals at the start of each flow
// solution, force coefficients every few iterations, a converged-function
// line at its end, then the coupling-iteration line; the convergence marker
// closes it.  The same seed gives the same bytes.

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <random>
#include <string>

#include "skyloft/errors.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"

namespace {

// Writes generated log text until the bytes written plus the bytes still buffered reach the
// target. It returns 2 when the file cannot be opened; otherwise it prints the count of bytes that
// fwrite accepted and returns 0.
int generate(double megabytes, const std::string& path, unsigned long seed) {
  // The size is given in mebibytes, so 0.5 gives 524288 bytes.
  const auto target = static_cast<std::size_t>(megabytes * 1024 * 1024);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return 2;
  }
  // Every random value comes from this one engine in a fixed order, so adding or moving a single
  // draw changes every value that follows it.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // small(scale) gives scale times 10^(-3u) for u in [0,1), which falls in (scale/1000, scale].
  // For example, u = 0.5 gives about 0.0316 times scale.
  const auto small = [&](double scale) { return scale * std::pow(10.0, -3.0 * unit(rng)); };
  std::size_t written = 0;
  fmt::memory_buffer buf;
  // written counts only the bytes fwrite accepted, so after a short write it ends up below the
  // size of the generated text.
  const auto flush = [&] {
    written += std::fwrite(buf.data(), 1, buf.size(), out);
    buf.clear();
  };
  // time_step keeps counting across coupling iterations. The three coefficients take a random walk
  // from these starting values.
  int time_step = 0;
  double cd = 0.021;
  double cl = 0.41;
  double cm = -0.09;
  fmt::format_to(std::back_inserter(buf),
                 "/*---------------------------------------------------------------------------*\\\n"
                 "  DAFoam coupled aero-structural run (generated for benchmarking)\n"
                 "\\*---------------------------------------------------------------------------*/\n"
                 "Build  : v2312\nExec   : script_run_dafoam_aero_struct.py -task=run_model\n"
                 "NonlinearBlockGS: maxiter=50, rtol=1e-06, atol=1e-08\n\n");
  // The target is only checked before each coupling iteration, so the file can overshoot it by one
  // iteration and the trailer. A target of 0 skips the loop and leaves just the header and the end
  // marker.
  for (int coupling = 1; written + buf.size() < target; ++coupling) {
    fmt::format_to(std::back_inserter(buf), "\nRunning Primal Solver {:03d}\n", coupling);
    const char* fields[] = {"U0", "U1", "U2", "he", "p", "nuTilda"};
    for (const char* field : fields) fmt::format_to(std::back_inserter(buf), "{} initRes: {:.6e}\n", field, small(1.0));
    // unit times 300 truncates to 0..299, so each flow solution runs 200 to 499 iterations.
    const int iterations = 200 + static_cast<int>(unit(rng) * 300);
    for (int it = 0; it < iterations; ++it) {
      ++time_step;
      fmt::format_to(std::back_inserter(buf), "Time = {}\n\n", time_step);
      for (const char* component : {"Ux", "Uy", "Uz"}) {
        fmt::format_to(std::back_inserter(buf),
                       "smoothSolver:  Solving for {}, Initial residual = {:.6g}, Final residual = {:.6g}, No "
                       "Iterations {}\n",
                       component, small(1e-2), small(1e-4), 1 + it % 4);
      }
      // The arguments follow the placeholders in order: the p residuals, p iterations cycling
      // 5..11, three continuity errors, then the nuTilda residuals.
      fmt::format_to(std::back_inserter(buf),
                     "GAMG:  Solving for p, Initial residual = {:.6g}, Final residual = {:.6g}, No Iterations {}\n"
                     "time step continuity errors : sum local = {:.6g}, global = {:.6g}, cumulative = {:.6g}\n"
                     "smoothSolver:  Solving for nuTilda, Initial residual = {:.6g}, Final residual = {:.6g}, No "
                     "Iterations 2\n",
                     small(1e-2), small(1e-4), 5 + it % 7, small(1e-6), small(1e-9), small(1e-8), small(1e-3),
                     small(1e-5));
      // This runs on iterations 0, 10, 20 and so on, so 200 iterations give 20 force blocks. Each
      // step moves a coefficient by less than half its scale, and W repeats CD.
      if (it % 10 == 0) {
        cd += (unit(rng) - 0.5) * 1e-5;
        cl += (unit(rng) - 0.5) * 1e-4;
        cm += (unit(rng) - 0.5) * 1e-5;
        fmt::format_to(std::back_inserter(buf), "CD: {:.8f} W: {:.8f}\nCL: {:.8f}\nCM: {:.8f}\n", cd, cd, cl, cm);
      }
      // ClockTime uses integer arithmetic. At step 5 it prints 185/100 = 1, while ExecutionTime
      // prints 1.85.
      fmt::format_to(std::back_inserter(buf), "ExecutionTime = {:.2f} s  ClockTime = {} s\n\n", time_step * 0.37,
                     time_step * 37 / 100);
    }
    // Dividing by the coupling number makes the coupling residuals tend to shrink as the run goes
    // on.
    fmt::format_to(std::back_inserter(buf),
                   "Function CD std {:.6e} satisfied the prescribed tolerance 1.000000e-05\n"
                   "Total deformation: max displacement {:.6g} m, min panel thickness {:.6g} m\n"
                   "NL: NLBGS {} ; {:.8e} {:.8e}\n",
                   small(1e-5), 0.01 * unit(rng), 0.01, coupling, small(1e-3) / coupling, small(1.0) / coupling);
    // The buffer is flushed only between coupling iterations, once it holds more than 1 MiB.
    if (buf.size() > (1 << 20)) flush();
  }
  fmt::format_to(std::back_inserter(buf), "NL: NLBGS Converged\nEnd\n");
  flush();
  std::fclose(out);
  std::cout << written << " bytes\n";
  return 0;
}

// Only the parse call is timed. The cd field prints the number of entries in nlbgs_cd, not a
// coefficient.
int parse(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const skyloft::Value record = skyloft::wing::parse_aero_struct_file(path);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const auto& m = record.as_map();
  std::cout << fmt::format("n_nlbgs={} n_primal_runs={} n_cfd_converged={} cd={} parse_seconds={:.4f}\n",
                           m.at("n_nlbgs").as_int(), m.at("n_primal_runs").as_int(),
                           m.at("n_cfd_converged").as_int(), m.at("nlbgs_cd").as_list().size(), elapsed.count());
  return 0;
}

}  // namespace

// A usage error or any std::exception exits with 2. atof gives 0 for text that is not a number,
// which yields only the header and the end marker. Without a seed argument the built-in default
// seed is used.
int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && (argc == 4 || argc == 5)) {
      return generate(std::atof(argv[2]), argv[3], argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 20261212UL);
    }
    if (mode == "parse" && argc == 3) return parse(argv[2]);
    std::cerr << "usage: aero_struct_log_tool generate MEGABYTES PATH [SEED] | parse PATH\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 2;
  }
}
