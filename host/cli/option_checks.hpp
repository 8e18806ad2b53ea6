#pragma once

// Checks of the numbers given on the command line, whose messages quote
// what the user typed (cut short when it is long) and say what is wanted.

#include <CLI/CLI.hpp>
#include <string>

namespace skyloft::cli {

// A finite decimal number from `low` to `high`; `wanted` says so in words
// ("a number of seconds from 0.05 to 86400").
CLI::Validator number_in(double low, double high, std::string wanted);

// A whole number from 1 to 65535.
CLI::Validator port_number();

}  // namespace skyloft::cli
