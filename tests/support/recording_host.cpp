/*
 * Builds the recording test host. Every host function, skill operation and base-class hook in the
 * framework is routed through dispatch. dispatch appends a RecordedCall and then answers from the
 * handler scripted under that name, or with a null Value when none is. The constructor scripts
 * default answers for a few host functions. Tests override them with on or returns, and read the
 * record back through calls_to and call_names.
 */
#include "recording_host.hpp"

#include "skyloft_base/base_skill.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"

namespace skyloft::testing {

RecordingHost::RecordingHost() {
  for (const auto name : kHostFunctions) {
    // The handlers capture this, which is why the host cannot be copied; the name is copied into
    // the lambda because the loop variable is only a view.
    framework.set_function(std::string(name), [this, n = std::string(name)](const CallArgs& args) {
      return dispatch(n, args);
    });
  }
  for (const auto name : kSkillOperations) {
    framework.set_operation(std::string(name), [this, n = std::string(name)](BaseSkill&, const CallArgs& args) {
      return dispatch(n, args);
    });
  }
  framework.on_agent_constructed = [this](BaseAgent&, const CallArgs& args) { dispatch(std::string(kAgentInit), args); };
  framework.on_skill_constructed = [this](BaseSkill&, const CallArgs& args) { dispatch(std::string(kSkillInit), args); };
  framework.on_register_skill = [this](BaseAgent&, const std::shared_ptr<BaseSkill>& skill) {
    // The registration hook records the skill's name as its only positional argument, with no
    // keywords.
    dispatch(std::string(kRegisterSkill), CallArgs{List{Value(skill->name)}, Map{}});
  };

  // These defaults answer as a quiet host would; any test may replace them with on or returns.
  on("quoted_values", plain_quoted_values);
  on("_review_pending_run", [](const CallArgs& args) {
    return Value(Map{{"phase", Value("review_run")}, {"status", Value("running")}, {"note", args.positional.at(0)}});
  });
  on("_build_box_local_refine_commands", [](const CallArgs&) { return Value(List{}); });
  on("_review_html_gallery", [](const CallArgs& args) {
    // The gallery address ends with the first argument, the page name; the viewer address below is
    // fixed.
    return Value(List{Value(true), Value("http://127.0.0.1:8001/" + args.positional.at(0).as_text())});
  });
  on("_review_trame_view", [](const CallArgs&) { return Value(List{Value(true), Value("http://127.0.0.1:8002/")}); });
}

// A handler with the same name is replaced in place, so a later script overrides an earlier one,
// including the constructor's defaults.
void RecordingHost::on(std::string_view name, Handler handler) {
  for (auto& [n, h] : handlers_) {
    if (n == name) {
      h = std::move(handler);
      return;
    }
  }
  handlers_.emplace_back(std::string(name), std::move(handler));
}

void RecordingHost::returns(std::string_view name, Value value) {
  on(name, [value](const CallArgs&) { return value; });
}

Value RecordingHost::dispatch(const std::string& name, const CallArgs& args) {
  // The call is recorded before the handler runs, so a call whose handler throws still appears in
  // calls.
  calls.push_back(RecordedCall{name, args.positional, args.keywords});
  for (auto& [n, h] : handlers_) {
    if (n == name) return h(args);
  }
  return Value();
}

std::vector<RecordedCall> RecordingHost::calls_to(std::string_view name) const {
  std::vector<RecordedCall> out;
  for (const auto& call : calls) {
    if (call.name == name) out.push_back(call);
  }
  return out;
}

std::vector<std::string> RecordingHost::call_names() const {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.name);
  return out;
}

// A null first argument gives an empty word list; any other value is read as a list, and each item
// becomes its command text.
Value plain_quoted_values(const CallArgs& args) {
  const Value& values = args.positional.at(0);
  List words;
  if (values.is_null()) return Value(words);
  for (const Value& item : values.as_list()) words.emplace_back(wing::command_text(item));
  return Value(words);
}

}  // namespace skyloft::testing
