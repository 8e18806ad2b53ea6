#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing {
namespace {

SkillDeclaration declaration() {
  return SkillDeclaration{
      "generate-fea-mesh",
      "TODO description",
      {},
      Value("generate-cfd-mesh"),
  };
}

}  // namespace

WingGenerateFEAMesh::WingGenerateFEAMesh(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
