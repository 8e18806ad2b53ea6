#pragma once

// What every skill declares at construction, and the base class that hands
// it to the host: name, description, input table, asset package and
// prerequisite skill.

#include <memory>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_wing/host_bindings.hpp"

namespace skyloft::wing {

inline constexpr std::string_view kAssetPackage = "wing_assets";

// One input of a skill's table, in declaration order.
struct InputDecl {
  std::string_view name;
  std::string_view type;  // "int", "float", "str", "list[str]", "list[float]", "list[list[float]]"
  Value default_value;
  std::string_view description;
};

struct SkillDeclaration {
  std::string_view name;
  std::string_view description;
  std::vector<InputDecl> inputs;
  Value prereq_skill;  // a skill name, or null for the root of the chain
};

// A new input table: each entry holds exactly `type`, `default` and
// `description`, in this order.
Map build_input_info(const std::vector<InputDecl>& inputs);

// "$prereq." followed by the input's own name: the host takes the value from
// the prerequisite skill's input of the same name.
Value prereq_reference(std::string_view input_name);

// Base of the six skill classes: registers the declaration with the host's
// base skill and gives the phases the host functions bound at load.
class WingSkill : public BaseSkill {
 public:
  WingSkill(Framework& framework, std::shared_ptr<const HostBindings> host, const SkillDeclaration& declaration);

  const HostBindings& host_functions() const { return *host_; }

 private:
  std::shared_ptr<const HostBindings> host_;
};

}  // namespace skyloft::wing
