// The whole wing study from a shell, as the main job runs it: the six
// skills one after another on one case directory with the stand-in
// toolchain, in an order the prerequisites allow.

#include "end_to_end_support.hpp"

namespace skyloft::testing {
namespace {

TEST_F(EndToEnd, TheWholeStudyOnOneCaseDirectory) {
  const char* skills[] = {"generate-cfd-mesh",          "run-aero-simulation", "run-aero-optimization",
                          "generate-fea-mesh",          "run-aero-struct-simulation",
                          "run-aero-struct-optimization"};
  for (const char* skill : skills) {
    SCOPED_TRACE(skill);
    expect_all_pass(run(skill), skill);
  }
  // Each skill logged its command lists: two for the meshes (run, analyze),
  // three for the solver skills (prepare, run, analyze).
  EXPECT_EQ(logged_commands().size(), 2u + 3u + 3u + 2u + 3u + 3u);
}

}  // namespace
}  // namespace skyloft::testing
