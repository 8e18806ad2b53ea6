#pragma once

// Unicode character data and full case mapping, from ICU.  ICU is loaded on
// first use (see shared_library.hpp), so callers answer ASCII themselves and
// ask here only for characters beyond it; when ICU cannot be loaded these
// raise ImportError.

#include <string>
#include <string_view>

namespace skyloft::wing {

// The general category of the code point, as ICU's UCharCategory
// (U_CONTROL_CHAR, U_DECIMAL_DIGIT_NUMBER, ... from <unicode/uchar.h>).
int unicode_category(char32_t cp);

// The decimal digit value of the code point, or -1 when it has none.
int unicode_digit_value(char32_t cp);

// The text upper-cased with the full case mapping of the root locale (ß as
// SS); an ill-formed UTF-8 sequence becomes U+FFFD.
std::string unicode_upper(std::string_view utf8);

}  // namespace skyloft::wing
