/*
 * Keeps the advanced settings as a map whose entries hold their setting under "value". The
 * defaults are parsed from an embedded JSON text, and set_adv_value and apply_adv_file overwrite
 * only entries that already exist, so an unknown name is a KeyError.
 */
#include "skyloft_host/adv_params.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::host {

extern const std::string_view kAdvParamsDefaultsJson;

Map default_adv_params() {
  Value parsed = parse_json(kAdvParamsDefaultsJson, "adv_params.json");
  return std::move(parsed.as_map());
}

void set_adv_value(Map& adv_params, std::string_view name, Value value) {
  Value* entry = adv_params.find(name);
  if (entry == nullptr) {
    throw KeyError(fmt::format("'{}' is not an advanced setting", name));
  }
  entry->as_map().set("value", std::move(value));
}

void apply_adv_file(Map& adv_params, const std::filesystem::path& file) {
  const Value document = read_json_file(file, Utf8Mode::Strict);
  if (!document.is_map()) {
    throw TypeError(fmt::format("{} must hold a JSON object of advanced settings", file.string()));
  }
  for (const auto& [name, given] : document.as_map()) {
    // An object with a "value" key contributes that value and its other keys are dropped; any
    // other entry, including an object without "value", is stored as the value as it stands.
    const Value* inner = given.is_map() ? given.as_map().find("value") : nullptr;
    set_adv_value(adv_params, name, inner != nullptr ? *inner : given);
  }
}

}  // namespace skyloft::host
