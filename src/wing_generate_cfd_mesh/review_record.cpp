/*
 * Builds review result maps: review_record sets phase, skill name and status, and fail_record
 * gives the status "fail" and adds a note after those three keys.
 */
#include "wing_generate_cfd_mesh/review_record.hpp"

namespace skyloft::wing {

Map review_record(std::string_view phase, const BaseSkill& skill, const Value& status) {
  Map record;
  record.set("phase", Value(phase));
  record.set("skill", Value(skill.name));
  record.set("status", status);
  return record;
}

Map fail_record(std::string_view phase, const BaseSkill& skill, std::string note) {
  Map record = review_record(phase, skill, Value(kFail));
  record.set("note", Value(std::move(note)));
  return record;
}

}  // namespace skyloft::wing
