/*
 * Wires the host's native operations into a Framework. install_host first calls
 * install_host_functions, then pairs each underscore-prefixed name with a lambda that checks its
 * arguments and forwards them to the command runner, the gallery and viewer launchers, the review
 * helpers or the mesh tools. Lambdas that work in a case directory take it from the calling skill
 * and refuse skills without one; the review and mesh operations ignore the skill. HostOptions is
 * captured by value, so each closure holds its own copy.
 */
#include "skyloft_host/install_host.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_host/call_args.hpp"
#include "skyloft_host/command_runner.hpp"
#include "skyloft_host/host_functions.hpp"
#include "skyloft_host/mesh_tools.hpp"
#include "skyloft_host/viewer_servers.hpp"

namespace skyloft::host {
namespace {

// Fetches the argument through argument() and requires a list, raising a TypeError that names the
// call, the parameter and the kind actually given.
const List& list_argument(const CallArgs& args, std::size_t index, std::string_view name, std::string_view call) {
  const Value& v = argument(args, index, name, call);
  if (!v.is_list()) throw TypeError(fmt::format("{}() expects a list for {}, not {}", call, name, v.kind_name()));
  return v.as_list();
}

const std::string& text_argument(const CallArgs& args, std::size_t index, std::string_view name,
                                 std::string_view call) {
  const Value& v = argument(args, index, name, call);
  if (!v.is_text()) throw TypeError(fmt::format("{}() expects a text for {}, not {}", call, name, v.kind_name()));
  return v.as_text();
}

// Raises ValueError rather than pass an empty directory to the operations that take a case
// directory.
const std::string& case_dir_of(const BaseSkill& skill) {
  if (skill.case_dir.empty()) throw ValueError(fmt::format("skill {} has no case directory", skill.name));
  return skill.case_dir;
}

}  // namespace

// The phase and status are fixed; the caller's message Value becomes the note unchanged, whatever
// its kind.
Map pending_run_record(const std::string& skill, const Value& message) {
  return Map{{"phase", Value("review_run")},
             {"skill", Value(skill)},
             {"status", Value("running")},
             {"note", message}};
}

void install_host(Framework& framework, const HostOptions& options) {
  install_host_functions(framework);

  framework.set_operation("_execute_commands", [options](BaseSkill& skill, const CallArgs& args) {
    const List& commands = list_argument(args, 0, "commands", "_execute_commands");
    return execute_commands(CommandCall{skill.name, case_dir_of(skill), commands, args.keywords}, options);
  });
  framework.set_operation("_review_pending_run", [](BaseSkill& skill, const CallArgs& args) {
    return Value(pending_run_record(skill.name, argument(args, 0, "message", "_review_pending_run")));
  });
  framework.set_operation("_launch_html_gallery", [options](BaseSkill& skill, const CallArgs& args) {
    const std::string& page = text_argument(args, 0, "page", "_launch_html_gallery");
    const List& figures = list_argument(args, 1, "figures", "_launch_html_gallery");
    return launch_gallery(skill.name, case_dir_of(skill), page, figures, args.keywords, options);
  });
  framework.set_operation("_launch_trame_view", [options](BaseSkill& skill, const CallArgs& args) {
    const List& files = list_argument(args, 0, "files", "_launch_trame_view");
    return launch_viewer(skill.name, case_dir_of(skill), files, args.keywords, options);
  });
  framework.set_operation("_review_html_gallery", [options](BaseSkill&, const CallArgs& args) {
    return review_gallery(text_argument(args, 0, "page", "_review_html_gallery"), args.keywords, options);
  });
  framework.set_operation("_review_trame_view",
                          [options](BaseSkill&, const CallArgs& args) { return review_viewer(args.keywords, options); });
  // optional_argument is used for both parameters, so a call may leave out the box and is2D.
  framework.set_operation("_build_box_local_refine_commands", [](BaseSkill&, const CallArgs& args) {
    return Value(build_box_local_refine_commands(optional_argument(args, 0, "local_refine_box"),
                                                 optional_argument(args, 1, "is2D")));
  });
  framework.set_operation("_assess_mesh_quality", [](BaseSkill&, const CallArgs& args) {
    return Value(assess_mesh_quality(argument(args, 0, "metrics", "_assess_mesh_quality"),
                                     argument(args, 1, "thresholds", "_assess_mesh_quality")));
  });
}

}  // namespace skyloft::host
