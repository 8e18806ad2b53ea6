#pragma once

// The review that the two optimizations share: their metrics record read
// from the kind's metrics file, the ten fixed figures and the pressure
// profiles required, NaN or Inf, objective reduction, final feasibility and
// the weakest flow and the adjoint residual drops graded against eight
// advanced settings.

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_optimization/optimization_kind.hpp"

namespace skyloft::wing {

Value review_optimization(WingSkill& skill, const OptimizationKind& kind);

}  // namespace skyloft::wing
