#pragma once

#include "recording_host.hpp"

namespace skyloft::testing {

// Scripts what a quiet host answers to the host functions the solver skills
// call: a fixed solver name, reference area 1.5 and length 0.75, leading
// edges [0.0, 0.5], interpolations that scale the fractions by the last
// value given, Mach-independent reference values (101325.0, 0.5, 68.0) and
// the suffixes "25" and "75".
void answer_as_solver_host(RecordingHost& host);

}  // namespace skyloft::testing
