#pragma once

// The figures a solver skill's analysis leaves in the case's "plots" folder,
// and the names of the pressure-profile figures a review requires.  Both are
// written as figure identifiers: the case folder's name, "plots" and the file
// name joined with "/", so that found and required figures compare as texts.

#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// "wing_pressure_profile_" + the suffix as is + ".png".
std::string pressure_profile_figure_name(const Value& suffix);

// Identifiers of the image files (.png .jpg .jpeg .svg .webp, any letter
// case) directly inside the case's "plots" folder, sorted by code point.  A
// missing "plots" folder gives none; a folder that cannot be listed raises.
List discover_figures(const std::string& case_dir);

// One identifier per suffix, in the given order, repetitions kept.
List expected_pressure_profile_figures(std::string_view case_name, const Value& suffixes);

}  // namespace skyloft::wing
