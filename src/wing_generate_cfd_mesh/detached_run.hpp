#pragma once

// Running command lists through the host: short steps in the foreground,
// the long chain of `run` in the background, ended by a completion marker
// that `review_run` polls.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::wing {

inline constexpr std::string_view kRunMarker = "run_finished.pid";
inline constexpr std::string_view kTouchMarker = "touch run_finished.pid";

// Removes a leftover completion marker when it is a regular file (a folder
// of that name is left alone).  `run` does this before anything else.
void remove_stale_marker(const BaseSkill& skill);

// Whether the marker in the case directory is a regular file.
bool run_finished(const BaseSkill& skill);

// Hands the chain to the host in the background call shape (only the
// keyword `phase` "run").  Both hand-overs refuse a list holding a NUL
// character, which no shell command can carry, with a ValueError naming the
// input or advanced setting that holds one.
void start_background_chain(BaseSkill& skill, const List& chain);

// Hands commands to the host in the foreground call shape: `run_mode`
// "Direct", `detached` false, `phase`, in this order.
void run_in_foreground(BaseSkill& skill, const List& commands, std::string_view phase);

// The run review frame: the host's pending record, unchanged, while the
// marker is absent; otherwise what `judge` makes of the results.
Value review_detached_run(BaseSkill& skill, const std::string& pending_message, const std::function<Value()>& judge);

// The judgement of a mesh run: pass when every output (relative to the case
// directory) exists, in any form; otherwise a fail record listing the missing
// joined paths: "<what> did not produce the required files: [...]. Check
// <log> for details."
Value review_run_outputs(const BaseSkill& skill, const std::vector<std::string_view>& outputs, std::string_view what,
                         std::string_view log);

// Pending messages, one per skill.
namespace pending {
inline constexpr std::string_view kCfdMesh =
    "Wing mesh generation is still running in the background. Progress is being written to log_mesh.txt. Call "
    "review_run again later to poll its status.";
inline constexpr std::string_view kFeaMesh =
    "Wing FEA mesh generation is still running in the background. Progress is being written to log_fea_mesh.txt. "
    "Call review_run again later to poll its status.";
inline constexpr std::string_view kAeroSimulation =
    "Wing aerodynamic simulation is still running in the background. Progress is being written to "
    "log_simulation.txt. Call review_run again later to poll its status.";
inline constexpr std::string_view kAeroStructSimulation =
    "Wing aero-structural simulation is still running in the background. Progress is being written to "
    "log_simulation.txt. Call review_run again later to poll its status.";
inline constexpr std::string_view kAeroOptimization =
    "Wing aerodynamic optimization is still running in the background. Progress is being written to "
    "log_optimization.txt. Call review_run again later to poll its status.";
inline constexpr std::string_view kAeroStructOptimization =
    "Wing aero-structural optimization is still running in the background. Progress is being written to "
    "log_optimization.txt. Call review_run again later to poll its status.";
}  // namespace pending

}  // namespace skyloft::wing
