/*
 * Loads the built wing module into a RecordingHost's framework and checks what loading alone does:
 * the names the module defines and their order, that it constructs nothing and calls no host
 * function, and how it fails. The failure tests withdraw names from the framework before loading,
 * then look for the expected name in the ImportError message, which import_error_of returns. Every
 * test uses a fresh host, so a name withdrawn in one test never affects another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_wing_module.hpp"
#include "recording_host.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

// The ten names loading takes from the framework, in the order it takes them.
const char* const kImportedNames[] = {
    "BaseAgent",          "BaseSkill",           "compute_pressure_profile_reference_values",
    "interpolate_spanwise", "pressure_profile_plot_suffixes", "quoted_values",
    "reference_geometry", "resolve_solver_name", "sweep_to_x",
    "validate_section_cst_coeffs",
};

// Returns the message of the ImportError thrown while loading, or "<loaded>" if loading succeeds;
// the loaded module is dropped at once, and exceptions of other types propagate to the test.
std::string import_error_of(Framework& framework) {
  try {
    load_wing_module(framework);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "<loaded>";
}

TEST(ModuleLoading, DefinesTheHelpersSkillClassesAndAgentInOrder) {
  RecordingHost host;
  const auto module = load_wing_module(host.framework);
  EXPECT_EQ(module->defined_names(),
            (std::vector<std::string>{"_spans_to_y", "_mean", "_std", "WingGenerateCFDMesh", "WingGenerateFEAMesh",
                                      "WingRunAeroSimulation", "WingRunAeroStructSimulation",
                                      "WingRunAeroStructOptimization", "WingRunAeroOptimization", "WingAgent"}));
}

TEST(ModuleLoading, LoadingAloneConstructsNothingAndCallsNoHostFunction) {
  RecordingHost host;
  const auto module = load_wing_module(host.framework);
  // The streamed message is built only when the expectation fails, so the name of the first
  // recorded call is read only when there is at least one call.
  EXPECT_TRUE(host.calls.empty()) << host.call_names().front();
  EXPECT_TRUE(host.calls_to(kSkillInit).empty());
}

TEST(ModuleLoading, EachMissingNameFailsLoadingWithAnImportErrorNamingIt) {
  for (const char* missing : kImportedNames) {
    // A new host on each pass leaves exactly one name missing; the message must quote it in single
    // quotes, for example 'sweep_to_x'.
    RecordingHost host;
    host.framework.withdraw(missing);
    const std::string message = import_error_of(host.framework);
    EXPECT_NE(message.find(std::string("'") + missing + "'"), std::string::npos) << missing << ": " << message;
  }
}

TEST(ModuleLoading, MissingValidateSectionCstCoeffsFailsLoadingAlthoughNothingCallsItYet) {
  RecordingHost host;
  host.framework.withdraw("validate_section_cst_coeffs");
  // The name is taken when the module loads, so loading fails even though no host function has
  // run, which the next line checks.
  EXPECT_THROW(load_wing_module(host.framework), ImportError);
  EXPECT_TRUE(host.calls.empty());
}

TEST(ModuleLoading, NamesAreTakenOneAtATimeInOrderSoTheFirstMissingIsReported) {
  RecordingHost host;
  host.framework.withdraw("sweep_to_x");
  host.framework.withdraw("quoted_values");
  // quoted_values comes before sweep_to_x in kImportedNames, so loading stops at it, and
  // sweep_to_x must not appear anywhere in the message.
  const std::string message = import_error_of(host.framework);
  EXPECT_NE(message.find("'quoted_values'"), std::string::npos) << message;
  EXPECT_EQ(message.find("sweep_to_x"), std::string::npos) << message;

  RecordingHost other;
  other.framework.withdraw("validate_section_cst_coeffs");
  // BaseSkill is taken before validate_section_cst_coeffs, so it is the one reported when both are
  // missing.
  other.framework.withdraw("BaseSkill");
  EXPECT_NE(import_error_of(other.framework).find("'BaseSkill'"), std::string::npos);
}

TEST(ModuleLoading, MissingLibraryIsAnImportErrorNamingIt) {
  Framework framework;
  try {
    // load_module with a path that cannot be opened; the ImportError must contain the path.
    load_module("/nonexistent/libskyloft_wing.so", framework);
    FAIL() << "loaded";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/libskyloft_wing.so"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace skyloft::testing
