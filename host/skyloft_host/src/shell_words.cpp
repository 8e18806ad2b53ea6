/*
 * Turns a scalar Value into its command-line text: null, true and false become None, True and
 * False, numbers print in decimal or shortest float form, and text passes unchanged, while lists
 * and maps raise TypeError.
 */
#include "skyloft_host/shell_words.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::host {
std::string item_command_text(const Value& item) {
  switch (item.kind()) {
    case Kind::Null: return "None";
    case Kind::Bool: return item.as_bool() ? "True" : "False";
    case Kind::Int: return std::to_string(item.as_int());
    case Kind::Float: return shortest_float_text(item.as_float());
    case Kind::Text: return item.as_text();
    case Kind::List:
    case Kind::Map: break;
  }
  throw TypeError(fmt::format("a {} item has no command text", item.kind_name()));
}

}  // namespace skyloft::host
