#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft_base/framework.hpp"

namespace skyloft {

class BaseSkill;

class BaseAgent {
 public:
  BaseAgent(Framework& framework, std::string agent_name);
  virtual ~BaseAgent() = default;
  BaseAgent(const BaseAgent&) = delete;
  BaseAgent& operator=(const BaseAgent&) = delete;

  // Hands a skill to the host, which keeps it from then on.
  void register_skill(std::shared_ptr<BaseSkill> skill);

  const std::string& agent_name() const { return agent_name_; }
  const std::vector<std::shared_ptr<BaseSkill>>& skills() const { return skills_; }
  // The registered skill of that name, or null.
  std::shared_ptr<BaseSkill> find_skill(std::string_view name) const;
  Framework& framework() const { return framework_; }

 private:
  Framework& framework_;
  std::string agent_name_;
  std::vector<std::shared_ptr<BaseSkill>> skills_;
};

}  // namespace skyloft
