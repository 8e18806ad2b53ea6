#pragma once

// A host framework double for tests: every host function, skill operation
// and base-class hook records its call (name, positional and keyword
// arguments) and answers from a script, with defaults that behave like a
// quiet host.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/framework.hpp"
#include "skyloft_wing/host_bindings.hpp"

namespace skyloft::testing {

struct RecordedCall {
  std::string name;
  List positional;
  Map keywords;
};

// Names under which the base-class hooks are recorded.
inline constexpr std::string_view kAgentInit = "BaseAgent.__init__";
inline constexpr std::string_view kSkillInit = "BaseSkill.__init__";
inline constexpr std::string_view kRegisterSkill = "register_skill";

class RecordingHost {
 public:
  using Handler = std::function<Value(const CallArgs&)>;

  RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  // Scripts the answer of a function or operation (the handler may throw).
  void on(std::string_view name, Handler handler);
  void returns(std::string_view name, Value value);

  // The module's view of this host: the host functions bound once.
  std::shared_ptr<const wing::HostBindings> bindings() const { return wing::bind_host(framework); }

  std::vector<RecordedCall> calls_to(std::string_view name) const;
  std::vector<std::string> call_names() const;
  void clear() { calls.clear(); }

  Framework framework;
  std::vector<RecordedCall> calls;

 private:
  Value dispatch(const std::string& name, const CallArgs& args);
  std::vector<std::pair<std::string, Handler>> handlers_;
};

// The words a plain host makes of a list: each item's command text, quoted
// for the shell when needed.  Null gives no words.
Value plain_quoted_values(const CallArgs& args);

}  // namespace skyloft::testing
