#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing {

// The case needs nothing of its own; the wing surface it needs comes from
// the CFD mesh run, which review_prepare checks.
void WingGenerateFEAMesh::prepare() {}

Value WingGenerateFEAMesh::review_prepare() {
  // Only the surface at the case root counts: that is where the mesher reads it.
  const std::string surface = join_path(case_dir, "wing.stl");
  if (!is_regular_file(surface)) {
    return Value(fail_record("review_prepare", *this,
                             "Required STL surface file is missing: " + surface + ". Run generate-cfd-mesh first."));
  }
  return Value(review_record("review_prepare", *this, Value(kPass)));
}

}  // namespace skyloft::wing
