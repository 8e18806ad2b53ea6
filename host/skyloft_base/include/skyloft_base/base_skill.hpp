#pragma once

// The host's base class of every skill: the metadata the skill declares, the
// attributes the host gives it (`name`, `inputs`, `adv_params`, `case_dir`),
// the six phases the host drives, and the host operations a skill calls on
// itself.

#include <string>

#include "skyloft/value.hpp"
#include "skyloft_base/framework.hpp"
#include "skyloft_base/skill_operations.hpp"

namespace skyloft {

class BaseSkill {
 public:
  // name, description and input table positionally, then the keywords
  // `asset_package` and `prereq_skill` (null for a skill without one).
  BaseSkill(Framework& framework, std::string name, std::string description, Map input_info, Map keywords);
  virtual ~BaseSkill() = default;
  BaseSkill(const BaseSkill&) = delete;
  BaseSkill& operator=(const BaseSkill&) = delete;

  // Attributes the host owns and sets.
  std::string name;
  Map inputs;
  Map adv_params;
  std::string case_dir;

  // Metadata as declared at construction.
  const std::string& description() const { return description_; }
  const Map& input_info() const { return input_info_; }
  const Value& asset_package() const { return asset_package_; }
  const Value& prereq_skill() const { return prereq_skill_; }

  // The phases, in the order the host calls them.  A class that does not
  // offer a phase raises a NotProvidedError.
  virtual void prepare();
  virtual Value review_prepare();
  virtual void run();
  virtual Value review_run();
  virtual void analyze();
  virtual Value review_analyze();

  // Host operations.
  Value _execute_commands(const List& commands, Map keywords);
  Value _review_pending_run(const std::string& message);
  Value _launch_html_gallery(const std::string& page, const List& figures, Map keywords);
  Value _launch_trame_view(const List& files, Map keywords);
  Value _review_html_gallery(const std::string& page, Map keywords);
  Value _review_trame_view(Map keywords);
  Value _build_box_local_refine_commands(Map keywords);
  Value _assess_mesh_quality(const Value& metrics, Map keywords);

  Framework& framework() const { return framework_; }

  // Operations the skill offers to be called by name besides its phases.
  std::vector<std::string> operation_names() const { return operations_.names(); }
  // Calls one with arguments by position or keyword, defaults for the rest;
  // see SkillOperations::call for the errors.
  Value call_operation(std::string_view operation, const CallArgs& args) const {
    return operations_.call(name, operation, args);
  }

 protected:
  void offer_operation(std::string operation, std::vector<OperationParameter> parameters, OperationBody body) {
    operations_.offer(std::move(operation), std::move(parameters), std::move(body));
  }

 private:
  Value call(std::string_view operation, CallArgs args);
  [[noreturn]] void phase_not_provided(std::string_view phase) const;

  Framework& framework_;
  std::string description_;
  Map input_info_;
  Value asset_package_;
  Value prereq_skill_;
  SkillOperations operations_;
};

}  // namespace skyloft
