/*
 * Gives every skill its metadata, default phases that throw NotProvidedError, and thin wrappers
 * for the host operations. Each wrapper packs its fixed parameters as positional values and the
 * rest as keywords into a CallArgs, then hands it to the framework's operation table under the
 * operation's own name.
 */
#include "skyloft_base/base_skill.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft {

BaseSkill::BaseSkill(Framework& framework, std::string skill_name, std::string description, Map input_info,
                     Map keywords)
    : name(std::move(skill_name)), framework_(framework), description_(std::move(description)),
      input_info_(std::move(input_info)) {
  // Keywords other than these two reach only the hook's arguments; an absent one leaves the member
  // default-constructed.
  if (const Value* v = keywords.find("asset_package")) asset_package_ = *v;
  if (const Value* v = keywords.find("prereq_skill")) prereq_skill_ = *v;
  // The hook's arguments copy the whole input table: build them only for a hook.
  if (framework_.on_skill_constructed) {
    // The hook receives the constructor's three positional arguments and the keyword map as given,
    // asset_package and prereq_skill included.
    framework_.on_skill_constructed(
        *this, CallArgs{List{Value(name), Value(description_), Value(input_info_)}, std::move(keywords)});
  }
}

// Marked noreturn, so the value-returning phases below need no return statement.
void BaseSkill::phase_not_provided(std::string_view phase) const {
  throw NotProvidedError(fmt::format("skill '{}' does not offer the phase {}", name, phase));
}

void BaseSkill::prepare() { phase_not_provided("prepare"); }
Value BaseSkill::review_prepare() { phase_not_provided("review_prepare"); }
void BaseSkill::run() { phase_not_provided("run"); }
Value BaseSkill::review_run() { phase_not_provided("review_run"); }
void BaseSkill::analyze() { phase_not_provided("analyze"); }
Value BaseSkill::review_analyze() { phase_not_provided("review_analyze"); }

// Every host operation passes through here, so an operation withdrawn from the framework surfaces
// as the NotProvidedError thrown by call_operation.
Value BaseSkill::call(std::string_view operation, CallArgs args) {
  return framework_.call_operation(*this, operation, args);
}

Value BaseSkill::_execute_commands(const List& commands, Map keywords) {
  return call("_execute_commands", {List{Value(commands)}, std::move(keywords)});
}

Value BaseSkill::_review_pending_run(const std::string& message) {
  return call("_review_pending_run", {List{Value(message)}, Map{}});
}

Value BaseSkill::_launch_html_gallery(const std::string& page, const List& figures, Map keywords) {
  return call("_launch_html_gallery", {List{Value(page), Value(figures)}, std::move(keywords)});
}

Value BaseSkill::_launch_trame_view(const List& files, Map keywords) {
  return call("_launch_trame_view", {List{Value(files)}, std::move(keywords)});
}

Value BaseSkill::_review_html_gallery(const std::string& page, Map keywords) {
  return call("_review_html_gallery", {List{Value(page)}, std::move(keywords)});
}

// No positional argument: all of this operation's inputs travel as keywords.
Value BaseSkill::_review_trame_view(Map keywords) { return call("_review_trame_view", {List{}, std::move(keywords)}); }

Value BaseSkill::_build_box_local_refine_commands(Map keywords) {
  return call("_build_box_local_refine_commands", {List{}, std::move(keywords)});
}

Value BaseSkill::_assess_mesh_quality(const Value& metrics, Map keywords) {
  return call("_assess_mesh_quality", {List{metrics}, std::move(keywords)});
}

}  // namespace skyloft
