#pragma once

// The advanced settings the host hands every skill: the shipped defaults
// (adv_params.json beside the library's sources, built into it), overlaid
// with what the caller gives for one invocation.  Each entry is a mapping
// whose "value" holds the setting.

#include <filesystem>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::host {

// The shipped defaults, a new mapping at every call.
Map default_adv_params();

// Sets the "value" of a known setting; an unknown name is a KeyError, so a
// misspelt setting never passes unnoticed.
void set_adv_value(Map& adv_params, std::string_view name, Value value);

// Overlays a JSON file of settings: an object whose members are either
// entries ({"value": ...}, the form of the defaults file) or bare values.
void apply_adv_file(Map& adv_params, const std::filesystem::path& file);

}  // namespace skyloft::host
