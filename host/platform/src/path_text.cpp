/*
 * Rejects a path that holds a NUL byte with a ValueError naming `what` and showing the path as
 * JSON.
 */
#include "skyloft/path_text.hpp"

#include <fmt/format.h>

#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft {

void require_path_without_nul(std::string_view path, std::string_view what) {
  if (!holds_nul(path)) return;
  throw ValueError(
      fmt::format("{} {} holds a NUL character, which no path can hold", what, to_json(Value(std::string(path)))));
}

}  // namespace skyloft
