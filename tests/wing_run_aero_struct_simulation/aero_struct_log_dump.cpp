// Prints the record of each coupled log named on the command line as one
// JSON line, or "error <Kind>" when parsing it fails.  The differential test
// compares these lines with an independent reading of the same logs.

#include <exception>
#include <iostream>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    try {
      std::cout << skyloft::to_json(skyloft::wing::parse_aero_struct_file(argv[i])) << '\n';
    } catch (const skyloft::Error& error) {
      std::cout << "error " << error.kind() << '\n';
    }
  }
  return 0;
}
