#pragma once

// How values become text on command lines and in notes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/shell_quote.hpp"
#include "skyloft/value.hpp"

namespace skyloft::wing {

// Floating text: the shortest digits that read back to the same double,
// positional between 1e-4 and 1e16 (5000000.0, 0.0001), exponent form
// otherwise (1e-05, 1e+16); "-0.0", "inf", "-inf", "nan".
std::string floating_text(double value);

// Decimal digits with a leading "-" when negative.
std::string whole_text(std::int64_t value);

// List notation: ['a', "b'c", 1, 2.5, None, True, [...], {'k': v}], with
// texts quoted and escaped the way a dictionary-style repr does.
std::string list_notation(const Value& value);

// The text of a value written as is, for notes and file names: a text
// unchanged, numbers as their command text, None/True/False, lists and
// mappings in list notation.
std::string plain_text(const Value& value);

// The text of a value written as is on a command line: plain_text made one
// shell word (`shell_word`), so that the shell runs nothing a value holds.
std::string command_text(const Value& value);

// The words a host `quoted_values` call returned; each must be a text.
std::vector<std::string> word_list(const Value& words);

// Joins words with one blank, leaving out the absent ones.
std::string join_words(const std::vector<std::optional<std::string>>& words);
std::string join_words(const std::vector<std::string>& words);

// Log redirections: " > LOG 2>&1" starts the log afresh, " >> LOG 2>&1" adds to it.
std::string log_fresh(std::string_view log);
std::string log_append(std::string_view log);

}  // namespace skyloft::wing
