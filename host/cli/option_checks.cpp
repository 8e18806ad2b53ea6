/*
 * Builds CLI11 validators that return an empty string for acceptable text and otherwise a message
 * quoting it through shown(). Each lambda captures its bounds and wording by value, so the
 * validator stands on its own once returned.
 */
#include "option_checks.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "skyloft/float_text.hpp"

namespace skyloft::cli {
namespace {

constexpr std::size_t kShownText = 32;

// What the user gave, as they gave it, but never hundreds of characters.
std::string shown(const std::string& given) {
  if (given.size() <= kShownText) return "'" + given + "'";
  // Example: a 40-character text shows its first 32 characters, then "...", then "(40
  // characters)".
  return fmt::format("'{}...' ({} characters)", given.substr(0, kShownText), given.size());
}

}  // namespace

CLI::Validator number_in(double low, double high, std::string wanted) {
  return CLI::Validator(
      [low, high, wanted](std::string& given) -> std::string {
        const auto value = read_decimal(given);
        // read_decimal refuses "+5" and words such as "inf". Text beyond the double range reads as
        // an infinity, which isfinite then rejects.
        if (!value || !std::isfinite(*value) || *value < low || *value > high) {
          return fmt::format("wants {}, not {}", wanted, shown(given));
        }
        return {};
      },
      wanted);
}

CLI::Validator port_number() {
  const std::string wanted = "a whole number from 1 to 65535";
  return CLI::Validator(
      [wanted](std::string& given) -> std::string {
        long long port = 0;
        // from_chars must consume the whole text: "80x" stops early and fails the end check, and
        // twenty nines overflow long long and set an error.
        const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), port);
        if (error != std::errc() || end != given.data() + given.size() || port < 1 || port > 65535) {
          return fmt::format("wants {}, not {}", wanted, shown(given));
        }
        return {};
      },
      wanted);
}

}  // namespace skyloft::cli
