#pragma once

// The run and run review that the two optimizations share: the driver line
// under mpirun with "-task=run_driver", the chain that reconstructs the
// fields, removes the processor folders and exports the baseline and
// optimized boundaries, and the review of the run log and result files.

#include <string>
#include <vector>

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_optimization/optimization_kind.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"

namespace skyloft::wing {

// What an optimization run does first, in this order: it removes a stale
// completion marker, reads the optimizer (upper-cased) and asks the host
// for the reference area and length.
struct OptimizationRunStart {
  std::string optimizer;
  ReferenceGeometry reference;
};
OptimizationRunStart start_optimization_run(WingSkill& skill);

// "-le_radius_constraint=", "-thickness_constraint=" and
// "-volume_constraint=", each input through floating conversion; a negative
// value (a disabled constraint) keeps its sign.
void add_shape_constraint_options(SolverCommand& command, const WingSkill& skill);

// "-active_design_vars" and one word per entry of the setting of that name.
void add_design_variable_options(SolverCommand& command, const Value& active_design_vars);

// Hands the optimization chain to the host in the background: the driver
// line writing the run log afresh, "reconstructPar", the removal of the
// processor folders, the boundary export, `further_lines`, and the marker.
void start_optimization_chain(WingSkill& skill, const SolverCommand& driver,
                              const std::vector<std::string>& further_lines = {});

// Pending while the marker is absent; then the run log as a regular file;
// then OptView.hst and the two boundaries, by existence.
Value review_optimization_run(WingSkill& skill, const OptimizationKind& kind);

}  // namespace skyloft::wing
