#pragma once

// The summary document that a mesh skill's analysis command leaves in the
// case directory, and the check that it lists the outputs the run must have
// produced.

#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Reads the summary at `path` (UTF-8, undecodable bytes dropped) and returns
// its `outputs`, an empty list when the key is absent.  A document that is
// not an object is a TypeError naming `file_name`.
Value summary_outputs(const std::string& path, std::string_view file_name);

// Whether `outputs` hold every required path, compared as a set of texts
// would be: a list is searched by item, an object by key, and a text never
// holds a whole path.  Other kinds, and list items that are lists or
// objects, cannot be collected into a set and raise a TypeError that begins
// with `label` ("mesh analysis").
bool lists_required_outputs(const Value& outputs, const std::vector<std::string_view>& required,
                            std::string_view label);

}  // namespace skyloft::wing
