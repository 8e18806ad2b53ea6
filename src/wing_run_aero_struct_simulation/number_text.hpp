#pragma once

// Numbers captured from log and script texts.  The patterns capture runs of
// decimal digits of any script (\d is Unicode), so a digit counts by its
// decimal value: "١٢" reads as 12.

#include <cstdint>
#include <optional>
#include <string_view>

namespace skyloft::wing {

// A decimal floating-point literal: an optional sign, digits with an
// optional point (digits on at least one side), an optional exponent of "e"
// or "E" with an optional sign and digits.  The nearest double is taken (an
// infinity beyond the range, zero or a subnormal below it).  Anything else
// gives nothing.
std::optional<double> read_float_literal(std::string_view text);

// Decimal digits as a whole number (leading zeros allowed); nothing when the
// text is empty, holds anything else, or exceeds the 64-bit range.
std::optional<std::int64_t> read_whole_literal(std::string_view text);

}  // namespace skyloft::wing
