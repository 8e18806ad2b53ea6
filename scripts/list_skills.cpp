// Loads the built wing module as a host would, constructs its agent and
// lists the registered skills in registration order.

#include <exception>
#include <iostream>

#include "skyloft/errors.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_base/framework.hpp"
#include "skyloft_base/module.hpp"

// Exits with 2 on a wrong argument count, 1 when loading or listing raises, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: list_skills PATH/TO/libskyloft_wing.so\n";
    return 2;
  }
  try {
    skyloft::Framework framework;
    const auto module = skyloft::load_module(argv[1], framework);
    const auto agent = module->construct_agent();
    std::cout << "Agent \"" << agent->agent_name() << "\" registers " << agent->skills().size() << " skills:\n";
    int index = 0;
    for (const auto& skill : agent->skills()) {
      const auto& prereq = skill->prereq_skill();
      // The counter is pre-incremented from zero, so numbering starts at 1; a prerequisite that is
      // not text, such as null, prints as "none".
      std::cout << "  " << ++index << ". " << skill->name << "  (after: "
                << (prereq.is_text() ? prereq.as_text() : std::string("none")) << "; "
                << skill->input_info().size() << " inputs)\n"
                << "     " << skill->description() << "\n";
    }
  } catch (const skyloft::Error& e) {
    // This handler comes before the std::exception one, so framework errors print with their kind
    // as the prefix; any other standard exception prints under "error".
    std::cerr << e.kind() << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
