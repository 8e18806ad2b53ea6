#include "wing_run_aero_optimization/optimizer_choice.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

#include "wing_generate_cfd_mesh/command_text.hpp"

namespace skyloft::wing {

std::string optimizer_name(const Value& optimizer) {
  // Full case mapping, so that letters beyond ASCII upper-case too (ß as SS).
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(plain_text(optimizer));
  std::string upper;
  text.toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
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
