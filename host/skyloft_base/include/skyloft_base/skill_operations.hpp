#pragma once

// Operations that a skill offers to be called by name, besides its phases
// (such as a re-analysis of a finished run's log).  Each declares its
// parameters in order, with defaults for the optional ones; a caller gives
// arguments by position or by keyword, as in a call of the skill's method.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft {

struct OperationParameter {
  std::string name;
  std::optional<Value> default_value;  // nothing: the caller must give it
};

// Receives every parameter's value, in parameter order.
using OperationBody = std::function<Value(const List& arguments)>;

class SkillOperations {
 public:
  // Offers an operation; a name offered again replaces the earlier one.
  void offer(std::string name, std::vector<OperationParameter> parameters, OperationBody body);

  // The names offered, in the order they were first offered.
  std::vector<std::string> names() const;

  // Binds the arguments to the parameters and calls the operation.  An
  // unknown name is a KeyError that lists the offered ones; too many
  // positional arguments, an unknown keyword, a parameter given twice or a
  // required one missing is a TypeError naming it.  `owner` names the skill
  // in messages.
  Value call(std::string_view owner, std::string_view name, const CallArgs& args) const;

 private:
  struct Entry {
    std::string name;
    std::vector<OperationParameter> parameters;
    OperationBody body;
  };
  std::vector<Entry> entries_;
};

}  // namespace skyloft
