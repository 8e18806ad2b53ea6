#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"

namespace skyloft::wing {

// run-aero-struct-simulation: the coupled aero-structural solution.
class WingRunAeroStructSimulation : public WingSkill {
 public:
  WingRunAeroStructSimulation(Framework& framework, std::shared_ptr<const HostBindings> host);

  void prepare() override;
  Value review_prepare() override;
  void run() override;
  Value review_run() override;
  void analyze() override;
  Value review_analyze() override;

  // Coupled-log analysis: no phase calls these; a host calls them by name
  // (see offer_log_analysis).  Paths are taken as given, a relative one from
  // the process's working directory, not from the case directory.
  Value _orders_above_tol(const Value& value, const Value& tol) const;
  Value _parse_nlbgs_tolerances(const Value& script_file) const;
  Value parse_aero_struct_log(const Value& log_file) const;
  Value build_aero_struct_metrics(const Value& data, const Value& script_file = Value(std::string(kCoupledDriverScript)),
                                  const Value& nlbgs_rel_tol = Value(), const Value& nlbgs_abs_tol = Value()) const;

 private:
  void offer_log_analysis();
};

}  // namespace skyloft::wing
