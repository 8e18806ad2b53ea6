/*
 * Checks how the wing module builds an agent on a recording host. The base agent is initialised
 * with the single positional name "wing", and then each skill is constructed and registered in
 * turn, in registration order. The other cases make the host's base-agent hook, skill hook or
 * registration callback throw. They check that the error reaches the caller and that construction
 * stops at the failing step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "loaded_wing_module.hpp"
#include "recording_host.hpp"
#include "skyloft/errors.hpp"
#include "skyloft_base/base_agent.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::testing {
namespace {

// Reads the skill names in the order the agent holds them, so comparing them with kOrder also
// checks the ordering.
std::vector<std::string> skill_names(const BaseAgent& agent) {
  std::vector<std::string> names;
  for (const auto& skill : agent.skills()) names.push_back(skill->name);
  return names;
}

// Takes the first positional argument of each recorded BaseSkill.__init__ hook, which carries the
// skill's name, in construction order.
std::vector<std::string> constructed_skill_names(const RecordingHost& host) {
  std::vector<std::string> names;
  for (const auto& call : host.calls_to(kSkillInit)) names.push_back(call.positional.at(0).as_text());
  return names;
}

// Copies the registration order array into a vector, so it compares directly with the name vectors
// built above.
const std::vector<std::string> kOrder(std::begin(kRegistrationOrder), std::end(kRegistrationOrder));

TEST(WingAgent, PassesTheNameWingPositionallyThenConstructsAndRegistersEachSkillInTurn) {
  RecordingHost host;
  const auto module = load_wing_module(host.framework);
  const auto agent = module->construct_agent();

  const auto agent_init = host.calls_to(kAgentInit);
  ASSERT_EQ(agent_init.size(), 1U);
  EXPECT_EQ(agent_init[0].positional, (List{Value("wing")}));
  EXPECT_TRUE(agent_init[0].keywords.empty());
  EXPECT_EQ(agent->agent_name(), "wing");

  // Base agent first, then construct-and-register per skill; no host
  // function or skill operation is called during construction.
  std::vector<std::string> expected_calls{std::string(kAgentInit)};
  // One pair per skill: each skill hook is followed by its register_skill call before the next
  // skill is built, so building all skills first would give a different sequence.
  for (int i = 0; i < 6; ++i) {
    expected_calls.emplace_back(kSkillInit);
    expected_calls.emplace_back(kRegisterSkill);
  }
  EXPECT_EQ(host.call_names(), expected_calls);
  EXPECT_EQ(constructed_skill_names(host), kOrder);
  std::vector<std::string> registered;
  for (const auto& call : host.calls_to(kRegisterSkill)) registered.push_back(call.positional.at(0).as_text());
  EXPECT_EQ(registered, kOrder);
  EXPECT_EQ(skill_names(*agent), kOrder);
}

TEST(WingAgent, TwoAgentsRegisterSixDistinctNewSkillObjectsEach) {
  RecordingHost host;
  const auto module = load_wing_module(host.framework);
  const auto first = module->construct_agent();
  const auto second = module->construct_agent();
  EXPECT_EQ(skill_names(*first), kOrder);
  EXPECT_EQ(skill_names(*second), kOrder);

  // A set of raw pointers counts distinct objects; twelve entries means neither agent reuses or
  // shares a skill object with the other.
  std::set<const BaseSkill*> objects;
  for (const auto* agent : {first.get(), second.get()}) {
    for (const auto& skill : agent->skills()) objects.insert(skill.get());
  }
  EXPECT_EQ(objects.size(), 12U);
  // Each construct_agent call runs the skill hooks again, six per agent.
  EXPECT_EQ(host.calls_to(kSkillInit).size(), 12U);
}

TEST(WingAgent, RegisterSkillFailingOnItsThirdCallEndsConstructionThere) {
  RecordingHost host;
  std::vector<std::shared_ptr<BaseSkill>> host_registry;
  int register_calls = 0;
  // Replaces the recording callback, so register_skill calls are counted here instead of recorded;
  // the third call throws after two skills were kept.
  host.framework.on_register_skill = [&](BaseAgent&, const std::shared_ptr<BaseSkill>& skill) {
    if (++register_calls == 3) throw ValueError("registry full");
    host_registry.push_back(skill);
  };
  const auto module = load_wing_module(host.framework);

  try {
    module->construct_agent();
    FAIL() << "construction succeeded";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "registry full");
  }
  // The failing call is the last one, and register_skill is not called again after it throws.
  EXPECT_EQ(register_calls, 3);
  // The aerodynamic simulation skill was built before its registration
  // failed; the three later skills never were.
  EXPECT_EQ(constructed_skill_names(host),
            (std::vector<std::string>{"generate-cfd-mesh", "generate-fea-mesh", "run-aero-simulation"}));
  // The two registered skills stay with the host.
  ASSERT_EQ(host_registry.size(), 2U);
  EXPECT_EQ(host_registry[0]->name, "generate-cfd-mesh");
  EXPECT_EQ(host_registry[1]->name, "generate-fea-mesh");
}

TEST(WingAgent, SkillConstructionErrorsFirstShowAtAgentConstruction) {
  RecordingHost host;
  // Only the fourth skill's hook throws; the first three return a null Value, which the
  // construction hook discards.
  host.on(kSkillInit, [](const CallArgs& args) -> Value {
    if (args.positional.at(0) == Value("run-aero-struct-simulation")) throw TypeError("base skill refused");
    return Value();
  });
  const auto module = load_wing_module(host.framework);
  // Loading the module alone makes no host call, so any failure can only come from
  // construct_agent.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_THROW(module->construct_agent(), TypeError);
  EXPECT_EQ(constructed_skill_names(host),
            (std::vector<std::string>{"generate-cfd-mesh", "generate-fea-mesh", "run-aero-simulation",
                                      "run-aero-struct-simulation"}));
  // Three registrations show that each earlier skill was registered before the fourth was built,
  // and the throwing skill never was.
  EXPECT_EQ(host.calls_to(kRegisterSkill).size(), 3U);
}

TEST(WingAgent, BaseAgentErrorReachesTheCallerBeforeAnySkillExists) {
  RecordingHost host;
  host.on(kAgentInit, [](const CallArgs&) -> Value { throw KeyError("agent refused"); });
  const auto module = load_wing_module(host.framework);
  EXPECT_THROW(module->construct_agent(), KeyError);
  // Once the base agent throws, no skill hook runs.
  EXPECT_TRUE(host.calls_to(kSkillInit).empty());
}

}  // namespace
}  // namespace skyloft::testing
