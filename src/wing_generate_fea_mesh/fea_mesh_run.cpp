/*
 * Starts the wingbox mesher in the background and reviews what it left. run turns six inputs into
 * "-name=value" words of one python command. It then gives the host a chain of that command
 * followed by the touch marker. review_run stays pending until the marker exists, then requires
 * wingbox.bdf and wingbox.dat.
 */
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kRunLog = "log_fea_mesh.txt";

// The wingbox inputs in word order; each is converted as it is read, so the
// first bad one is the one reported.
constexpr std::string_view kWholeInputs[] = {"n_ribs", "n_spars", "total_elements_target"};
constexpr std::string_view kFloatingInputs[] = {"wingbox_span", "wingbox_chord_start", "wingbox_chord_end"};

// For example, "n_ribs" with "10" gives "-n_ribs=10".
std::string option_word(std::string_view input, const std::string& value) {
  return fmt::format("-{}={}", input, value);
}

}  // namespace

void WingGenerateFEAMesh::run() {
  // Removing the previous marker first keeps review_run from taking an earlier run's marker as the
  // end of this one.
  remove_stale_marker(*this);
  std::vector<std::string> words{"python", "script_generate_fea_mesh.py"};
  for (const std::string_view input : kWholeInputs) {
    words.push_back(option_word(input, whole_text(input_whole(*this, input))));
  }
  for (const std::string_view input : kFloatingInputs) {
    words.push_back(option_word(input, floating_text(input_floating(*this, input))));
  }
  // The marker comes after the mesher in the chain, so it appears only once the mesher command has
  // ended.
  start_background_chain(*this, List{Value(join_words(words) + log_fresh(kRunLog)), Value(kTouchMarker)});
}

Value WingGenerateFEAMesh::review_run() {
  return review_detached_run(*this, std::string(pending::kFeaMesh), [this] {
    return review_run_outputs(*this, {"wingbox.bdf", "wingbox.dat"}, "Wing FEA mesh generation", kRunLog);
  });
}

}  // namespace skyloft::wing
