#pragma once

// Puts the real host behind a framework: the eight host functions and the
// operations a skill calls on itself.  Install before `load_module`, since a
// module binds the host functions when it loads.

#include "skyloft_base/framework.hpp"
#include "skyloft_host/host_options.hpp"

namespace skyloft::host {

void install_host(Framework& framework, const HostOptions& options);

// The record `_review_pending_run` answers with.
Map pending_run_record(const std::string& skill, const Value& message);

}  // namespace skyloft::host
