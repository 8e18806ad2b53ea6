/*
 * Keeps a skill's named operations in first-offered order and binds call arguments to their
 * parameters the way a keyword-capable function call would. The body then receives a complete list
 * in parameter order.
 */
#include "skyloft_base/skill_operations.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft {

void SkillOperations::offer(std::string name, std::vector<OperationParameter> parameters, OperationBody body) {
  // Replacing in place keeps the name's original position in names().
  for (Entry& entry : entries_) {
    if (entry.name == name) {
      entry.parameters = std::move(parameters);
      entry.body = std::move(body);
      return;
    }
  }
  entries_.push_back(Entry{std::move(name), std::move(parameters), std::move(body)});
}

std::vector<std::string> SkillOperations::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back(entry.name);
  return out;
}

Value SkillOperations::call(std::string_view owner, std::string_view name, const CallArgs& args) const {
  const Entry* found = nullptr;
  for (const Entry& entry : entries_) {
    if (entry.name == name) found = &entry;
  }
  if (found == nullptr) {
    std::string known;
    for (const Entry& entry : entries_) known += (known.empty() ? "" : ", ") + entry.name;
    throw KeyError(fmt::format("skill '{}' offers no operation '{}' (operations: {})", owner, name,
                               known.empty() ? "none" : known));
  }
  const auto& parameters = found->parameters;
  if (args.positional.size() > parameters.size()) {
    throw TypeError(fmt::format("{}() takes {} arguments but {} were given", name, parameters.size(),
                                args.positional.size()));
  }
  // Slots start empty. Positional arguments fill the first slots, then each keyword finds its slot
  // by name: with parameters (a, b, c), positional [1] and keyword c=3, slot b stays empty.
  std::vector<std::optional<Value>> bound(parameters.size());
  for (std::size_t i = 0; i < args.positional.size(); ++i) bound[i] = args.positional[i];
  for (const auto& [keyword, value] : args.keywords) {
    std::size_t index = 0;
    while (index < parameters.size() && parameters[index].name != keyword) ++index;
    if (index == parameters.size()) {
      throw TypeError(fmt::format("{}() got an unexpected keyword argument '{}'", name, keyword));
    }
    // Rejects a keyword whose slot a positional argument or an earlier keyword already filled.
    if (bound[index]) throw TypeError(fmt::format("{}() got multiple values for argument '{}'", name, keyword));
    bound[index] = value;
  }
  List arguments;
  arguments.reserve(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Defaults fill only the slots left empty, so an explicit value always wins. In the example
    // above, b takes its default, or the call fails if b has none.
    if (!bound[i]) bound[i] = parameters[i].default_value;
    if (!bound[i]) {
      throw TypeError(fmt::format("{}() missing required argument '{}'", name, parameters[i].name));
    }
    arguments.push_back(std::move(*bound[i]));
  }
  return found->body(arguments);
}

}  // namespace skyloft
