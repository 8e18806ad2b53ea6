/*
 * Builds what a skill registers with BaseSkill: an input table made from its declarations, and a
 * metadata map holding the asset package and the prerequisite skill. It also keeps the host
 * bindings that the phases call.
 */
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

#include <string>

namespace skyloft::wing {

Map build_input_info(const std::vector<InputDecl>& inputs) {
  // Every agent builds the tables of all its skills, so their entries are
  // placed without regrowing.
  Map table;
  table.reserve(inputs.size());
  for (const InputDecl& input : inputs) {
    Map entry;
    entry.reserve(3);
    entry.set("type", Value(input.type));
    entry.set("default", input.default_value);
    entry.set("description", Value(input.description));
    table.set(std::string(input.name), Value(std::move(entry)));
  }
  return table;
}

// For example, "chords" gives "$prereq.chords".
Value prereq_reference(std::string_view input_name) { return Value("$prereq." + std::string(input_name)); }

// host_functions dereferences host_ without a check, so the bindings passed here must not be null.
WingSkill::WingSkill(Framework& framework, std::shared_ptr<const HostBindings> host,
                     const SkillDeclaration& declaration)
    : BaseSkill(framework, std::string(declaration.name), std::string(declaration.description),
                build_input_info(declaration.inputs),
                Map{{"asset_package", Value(kAssetPackage)}, {"prereq_skill", declaration.prereq_skill}}),
      host_(std::move(host)) {}

}  // namespace skyloft::wing
