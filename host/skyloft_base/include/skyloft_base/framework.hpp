#pragma once

// The host framework as a module sees it: the names it offers (the two base
// classes and the host functions), the operations a skill calls on itself,
// and the hooks behind the base classes' constructors and `register_skill`.
//
// Every entry is a replaceable function, so a test can put a double in place
// of any host operation or function that records its arguments and returns
// scripted results or raises.  A host installs its real behaviour the same way.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft {

class BaseAgent;
class BaseSkill;

// The arguments of one call: positional values in order, then keywords in the
// order the caller gave them.
struct CallArgs {
  List positional;
  Map keywords;
};

using HostFunction = std::function<Value(const CallArgs&)>;
using SkillOperation = std::function<Value(BaseSkill&, const CallArgs&)>;

// Names of the host operations that a skill calls on itself.
inline constexpr std::string_view kSkillOperations[] = {
    "_execute_commands",    "_review_pending_run", "_launch_html_gallery",
    "_launch_trame_view",   "_review_html_gallery", "_review_trame_view",
    "_build_box_local_refine_commands", "_assess_mesh_quality",
};

// Names of the host's free functions.
inline constexpr std::string_view kHostFunctions[] = {
    "compute_pressure_profile_reference_values", "interpolate_spanwise", "pressure_profile_plot_suffixes",
    "quoted_values", "reference_geometry", "resolve_solver_name", "sweep_to_x", "validate_section_cst_coeffs",
};

class Framework {
 public:
  // A framework that offers `BaseAgent`, `BaseSkill` and every host function
  // and operation name; until a host installs behaviour, each of them raises
  // a NotProvidedError that names it.
  Framework();

  // Whether the framework offers a name (class or function).
  bool provides(std::string_view name) const;
  // Takes a name (class, function or skill operation) out of the framework,
  // as a host that lacks it would.
  void withdraw(std::string_view name);

  // The host function of that name; an ImportError names a missing one.
  const HostFunction& function(std::string_view name) const;
  void set_function(std::string name, HostFunction fn);

  Value call_operation(BaseSkill& skill, std::string_view name, const CallArgs& args) const;
  void set_operation(std::string name, SkillOperation op);

  // Hooks behind the base classes.  An unset hook (the default) accepts
  // everything, and the arguments of its call are never built; a test double
  // records the call or raises.
  std::function<void(BaseAgent&, const CallArgs&)> on_agent_constructed;
  std::function<void(BaseSkill&, const CallArgs&)> on_skill_constructed;
  std::function<void(BaseAgent&, const std::shared_ptr<BaseSkill>&)> on_register_skill;

 private:
  std::set<std::string, std::less<>> classes_;
  std::map<std::string, HostFunction, std::less<>> functions_;
  std::map<std::string, SkillOperation, std::less<>> operations_;
};

}  // namespace skyloft
