#include <cstddef>
#include <fmt/format.h>
#include <string_view>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

// Number of entries of a section input: items of a list or mapping,
// characters of a text; anything else has no length and raises, naming the input.
std::ptrdiff_t entry_count(const Value& value, std::string_view input) {
  if (!value.is_list() && !value.is_map() && !value.is_text()) {
    throw TypeError(fmt::format("input '{}' must be a list, not {}", input, value.kind_name()));
  }
  return static_cast<std::ptrdiff_t>(value.length());
}

struct SectionCheck {
  std::string_view input;
  bool per_section;  // N entries, otherwise N-1
  std::string_view message;
};

// In check order; an input is read only once every check before it passed.
constexpr SectionCheck kSectionChecks[] = {
    {"chords", true, "airfoil_profiles and chords must have the same length."},
    {"spans", false, "spans must have one value per span segment."},
    {"sweeps", false, "sweeps must have one value per span segment."},
    {"dihedrals", false, "dihedrals must have one value per span segment."},
    {"twists", false, "twists must have one value per non-root section."},
};

}  // namespace

void WingGenerateCFDMesh::prepare() {
  const std::ptrdiff_t sections = entry_count(input_value(*this, "airfoil_profiles"), "airfoil_profiles");
  for (const SectionCheck& check : kSectionChecks) {
    const std::ptrdiff_t expected = check.per_section ? sections : sections - 1;
    if (entry_count(input_value(*this, check.input), check.input) != expected) {
      throw ValueError(std::string(check.message));
    }
  }
}

// The base folders come with the asset package, so there is nothing to check.
Value WingGenerateCFDMesh::review_prepare() { return Value(review_record("review_prepare", *this, Value(kPass))); }

}  // namespace skyloft::wing
