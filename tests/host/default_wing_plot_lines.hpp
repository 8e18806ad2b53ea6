#pragma once

// The five plot lines that a simulation's analysis runs for the default wing
// (Mach 0.2, one 3 m segment of unit chords, fractions 0.25, 0.5 and 0.75,
// the default plot bounds), as the end-to-end tests expect them in the audit log.

#include <string>

#include "skyloft/float_text.hpp"
#include "skyloft/value.hpp"
#include "skyloft_host/host_functions.hpp"

namespace skyloft::testing {

inline List default_wing_plot_lines(const std::string& plot_log) {
  const Value reference = host::compute_pressure_profile_reference_values(CallArgs{List{Value(0.2)}, Map{}});
  const double scale = reference.as_map().at("pressure_coefficient_scale").as_float();
  const double u0 = reference.as_map().at("u0").as_float();
  const std::string plot = "python script_plot_results.py -mode ";
  const std::string log = " >> " + plot_log + " 2>&1";
  return List{
      Value(plot + "general_plot_residual -case_dir . -log_file log_simulation.txt" + log),
      Value(plot + "general_plot_function -case_dir . -log_file log_simulation.txt" + log),
      Value(plot +
            "wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -1.5 -var_upper 1.0 -var_ref 101325.0 "
            "-var_scaling " +
            shortest_float_text(1.0 / scale) + log),
      Value(plot + "wing_plot_flow_field -case_dir . -flow_field U -var_lower -0.5 -var_upper 0.5 -var_ref " +
            shortest_float_text(u0) + " -var_scaling " + shortest_float_text(1.0 / u0) +
            " -field_label \"(|U|-U0)/U0\"" + log),
      Value(plot +
            "wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file VTK/boundary.vtp -reference_pressure "
            "101325.0 -pressure_coefficient_scale " +
            shortest_float_text(scale) +
            " -var_lower -1.5 -var_upper 1.0 -wing_span=3.0 -spanwise_chords 1.0 1.0 1.0 -spanwise_x 0.0 0.0 0.0 "
            "-spanwise_fractions 0.25 0.5 0.75" +
            log),
  };
}

}  // namespace skyloft::testing
