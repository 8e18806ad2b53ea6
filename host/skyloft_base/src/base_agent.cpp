/*
 * Builds an agent and keeps its skills in registration order, letting the framework's optional
 * hooks see the construction and each registration before the skill is stored.
 */
#include "skyloft_base/base_agent.hpp"

#include "skyloft_base/base_skill.hpp"

namespace skyloft {

BaseAgent::BaseAgent(Framework& framework, std::string agent_name)
    : framework_(framework), agent_name_(std::move(agent_name)) {
  if (framework_.on_agent_constructed) {
    framework_.on_agent_constructed(*this, CallArgs{List{Value(agent_name_)}, Map{}});
  }
}

void BaseAgent::register_skill(std::shared_ptr<BaseSkill> skill) {
  if (framework_.on_register_skill) framework_.on_register_skill(*this, skill);
  skills_.push_back(std::move(skill));
}

std::shared_ptr<BaseSkill> BaseAgent::find_skill(std::string_view name) const {
  for (const auto& skill : skills_) {
    // Linear search; if two skills share a name, the first one registered is returned.
    if (skill->name == name) return skill;
  }
  return nullptr;
}

}  // namespace skyloft
