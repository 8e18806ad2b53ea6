/*
 * Keeps three name tables: class names, host functions and skill operations. Each function and
 * operation starts as a stub that throws NotProvidedError naming it. A host replaces entries with
 * set_function or set_operation, and withdraw deletes them.
 */
#include "skyloft_base/framework.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft {

Framework::Framework() {
  classes_ = {"BaseAgent", "BaseSkill"};
  for (const auto name : kHostFunctions) {
    functions_[std::string(name)] = [n = std::string(name)](const CallArgs&) -> Value {
      throw NotProvidedError(fmt::format("{} is not provided by this host", n));
    };
  }
  for (const auto name : kSkillOperations) {
    operations_[std::string(name)] = [n = std::string(name)](BaseSkill&, const CallArgs&) -> Value {
      throw NotProvidedError(fmt::format("{} is not provided by this host", n));
    };
  }
}

bool Framework::provides(std::string_view name) const {
  // Operations are not consulted, so a skill operation name answers false here even when it is
  // installed.
  return classes_.contains(name) || functions_.contains(name);
}

void Framework::withdraw(std::string_view name) {
  if (auto it = classes_.find(name); it != classes_.end()) classes_.erase(it);
  if (auto it = functions_.find(name); it != functions_.end()) functions_.erase(it);
  if (auto it = operations_.find(name); it != operations_.end()) operations_.erase(it);
}

// A withdrawn function becomes an ImportError here, while one that was never installed still
// returns its throwing stub.
const HostFunction& Framework::function(std::string_view name) const {
  const auto it = functions_.find(name);
  if (it == functions_.end()) {
    throw ImportError(fmt::format("cannot import name '{}' from 'skyloft_base'", name));
  }
  return it->second;
}

// Accepts names outside kHostFunctions as well, and can put back a withdrawn one.
void Framework::set_function(std::string name, HostFunction fn) { functions_[std::move(name)] = std::move(fn); }

Value Framework::call_operation(BaseSkill& skill, std::string_view name, const CallArgs& args) const {
  const auto it = operations_.find(name);
  if (it == operations_.end()) {
    throw NotProvidedError(fmt::format("{} is not provided by this host", name));
  }
  return it->second(skill, args);
}

void Framework::set_operation(std::string name, SkillOperation op) { operations_[std::move(name)] = std::move(op); }

}  // namespace skyloft
