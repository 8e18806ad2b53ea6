#include "wing_run_aero_optimization/optimizer_choice.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "skyloft_wing/unicode_data.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"

namespace skyloft::wing {

std::string optimizer_name(const Value& optimizer) {
  // Full case mapping, so that letters beyond ASCII upper-case too (ß as
  // SS); ASCII text, the usual optimizer name, needs no Unicode data.
  std::string text = plain_text(optimizer);
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  }
  return unicode_upper(text);
}

std::string_view optimizer_log(std::string_view optimizer_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLogs = {{
      {"IPOPT", "opt_IPOPT.txt"},
      {"SNOPT", "opt_SNOPT_summary.txt"},
      {"SLSQP", "opt_SLSQP.txt"},
  }};
  for (const auto& [name, log] : kLogs) {
    if (name == optimizer_name) return log;
  }
  return "opt_SLSQP.txt";
}

}  // namespace skyloft::wing
