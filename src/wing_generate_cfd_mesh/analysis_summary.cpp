/*
 * Reads a summary document's outputs and checks them for required paths in the way building a set
 * of texts would behave. Items that are lists or objects raise, and other non-text scalars simply
 * never match.
 */
#include "wing_generate_cfd_mesh/analysis_summary.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::wing {
namespace {

// Whether one listed output equals `wanted`: other scalars simply never
// match, while lists and objects cannot be members of a set and raise.
bool output_matches(const Value& item, std::string_view wanted, std::string_view label) {
  if (item.is_list() || item.is_map()) {
    throw TypeError(fmt::format("{} outputs hold an unhashable {} item", label, item.kind_name()));
  }
  return item.is_text() && item.as_text() == wanted;
}

}  // namespace

Value summary_outputs(const std::string& path, std::string_view file_name) {
  const Value summary = read_json_file(path, Utf8Mode::Lossy, LoneSurrogates::Keep);
  if (!summary.is_map()) {
    throw TypeError(fmt::format("{} must hold an object, not {}", file_name, summary.kind_name()));
  }
  const Value* listed = summary.as_map().find("outputs");
  return listed != nullptr ? *listed : Value(List{});
}

bool lists_required_outputs(const Value& outputs, const std::vector<std::string_view>& required,
                            std::string_view label) {
  for (const std::string_view wanted : required) {
    bool found = false;
    switch (outputs.kind()) {
      case Kind::List:
        // output_matches runs before the ||, so every item is checked on each pass, and a list or
        // object item raises even after a match was found.
        for (const Value& item : outputs.as_list()) found = output_matches(item, wanted, label) || found;
        break;
      case Kind::Map: found = outputs.as_map().contains(wanted); break;
      // A text never counts as holding a path, so any required path makes the answer false; with
      // no required paths the answer is true.
      case Kind::Text: break;
      default: throw TypeError(fmt::format("{} outputs must be a list, not {}", label, outputs.kind_name()));
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace skyloft::wing
