#pragma once

// Review records: `phase`, `skill` and `status` first, in this order; a
// `note` only on a record whose status is not "pass".

#include <string>
#include <string_view>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::wing {

inline constexpr std::string_view kPass = "pass";
inline constexpr std::string_view kWarning = "warning";
inline constexpr std::string_view kFail = "fail";

// A new record with the three leading keys.
Map review_record(std::string_view phase, const BaseSkill& skill, const Value& status);

// phase, skill, status "fail" and the note.
Map fail_record(std::string_view phase, const BaseSkill& skill, std::string note);

}  // namespace skyloft::wing
