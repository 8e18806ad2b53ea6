// Decimal reading on any text: a text follows the decimal grammar exactly
// when it gives a number, and the number is the correctly rounded double that
// std::from_chars gives (an infinity or a signed zero beyond the double range,
// as strtod gives).

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "skyloft/float_text.hpp"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// -? (digits with at most one point, at least one digit) ([eE] [+-]? digits)?
bool decimal_grammar(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> got = skyloft::read_decimal(text);
  FUZZ_CHECK(got.has_value() == decimal_grammar(text), "grammar disagrees on '%s'", text.c_str());
  if (!got) return 0;

  double expected = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), expected);
  FUZZ_CHECK(res.ptr == text.data() + text.size(), "from_chars stopped early on '%s'", text.c_str());
  if (res.ec != std::errc()) {
    FUZZ_CHECK(res.ec == std::errc::result_out_of_range, "from_chars refused '%s'", text.c_str());
    expected = std::strtod(text.c_str(), nullptr);
    FUZZ_CHECK(std::isinf(expected) || expected == 0.0 || std::fpclassify(expected) == FP_SUBNORMAL,
               "'%s' out of range but strtod gave %.17g", text.c_str(), expected);
  }
  FUZZ_CHECK(same_double(*got, expected), "'%s' read as %.17g, not %.17g", text.c_str(), *got, expected);
  FUZZ_CHECK(same_double(*got, std::strtod(text.c_str(), nullptr)), "'%s' differs from strtod", text.c_str());
  return 0;
}
