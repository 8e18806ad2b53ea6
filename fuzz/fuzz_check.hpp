/*
 * Defines FUZZ_CHECK. When the condition is false, it prints the condition's source text and a
 * printf-style message to stderr, then aborts so the fuzzer records the input.
 */
#pragma once

// A failed property stops the fuzzer with the input that broke it.

#include <cstdio>
#include <cstdlib>

// The do/while(false) wrapper makes the macro a single statement, so it works inside an unbraced
// if/else. The message arguments are evaluated only on failure.
#define FUZZ_CHECK(condition, ...)                                             \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "property failed: %s\n", #condition);               \
      std::fprintf(stderr, __VA_ARGS__);                                       \
      std::fprintf(stderr, "\n");                                              \
      std::abort();                                                            \
    }                                                                          \
  } while (false)
