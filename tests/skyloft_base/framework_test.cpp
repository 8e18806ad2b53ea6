/*
 * Checks Framework, which holds the names a host can supply: the BaseAgent and BaseSkill classes,
 * the host functions in kHostFunctions and the skill operations in kSkillOperations. It also holds
 * the hooks called when agents and skills are built and when a skill is registered. In a fresh
 * Framework every name is provided, but each host function, skill operation and BaseSkill phase
 * throws NotProvidedError naming itself. set_function and set_operation install replacements, and
 * withdraw removes a name so that provides() no longer reports it. Skills and agents are built
 * with the Framework, and arguments reach replacements and hooks as CallArgs holding a positional
 * List and a keyword Map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skyloft/errors.hpp"
#include "skyloft_base/base_agent.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft {
namespace {

// Takes a string_view so that operation and phase names can be passed without conversion.
bool mentions(const std::exception& e, std::string_view part) {
  return std::string(e.what()).find(part) != std::string::npos;
}

// A skill with an empty input table and only an asset_package keyword, for tests whose constructor
// arguments do not matter.
BaseSkill make_skill(Framework& framework) {
  return BaseSkill(framework, "demo-skill", "A demo.", Map{}, Map{{"asset_package", Value("pkg")}});
}

TEST(FrameworkDefaults, OffersBothClassesAndEveryHostFunction) {
  Framework framework;
  EXPECT_TRUE(framework.provides("BaseAgent"));
  EXPECT_TRUE(framework.provides("BaseSkill"));
  // The check for "no_such_name" shows that provides() does not simply answer true.
  for (const auto name : kHostFunctions) EXPECT_TRUE(framework.provides(name)) << name;
  EXPECT_FALSE(framework.provides("no_such_name"));
}

TEST(FrameworkDefaults, HostFunctionsRaiseNotProvidedNamingTheFunction) {
  Framework framework;
  for (const auto name : kHostFunctions) {
    try {
      // The test requires only that the lookup plus the call end in a NotProvidedError that names
      // the function.
      framework.function(name)(CallArgs{});
      FAIL() << name << " answered";
    } catch (const NotProvidedError& e) {
      EXPECT_TRUE(mentions(e, name)) << e.what();
    }
  }
}

// Each host operation a skill calls on itself, called through BaseSkill with
// arguments of the right shape.
struct OperationCall {
  // The name the error message must contain.
  std::string_view name;
  // Calls the operation on a given skill with minimal arguments of the right shape.
  std::function<void(BaseSkill&)> call;
};

// One entry per skill operation. The size check against kSkillOperations catches an operation that
// has no call here.
std::vector<OperationCall> every_operation() {
  return {
      {"_execute_commands", [](BaseSkill& s) { s._execute_commands(List{Value("true")}, Map{}); }},
      {"_review_pending_run", [](BaseSkill& s) { s._review_pending_run("still running"); }},
      {"_launch_html_gallery", [](BaseSkill& s) { s._launch_html_gallery("mesh.html", List{}, Map{}); }},
      {"_launch_trame_view", [](BaseSkill& s) { s._launch_trame_view(List{}, Map{}); }},
      {"_review_html_gallery", [](BaseSkill& s) { s._review_html_gallery("mesh.html", Map{}); }},
      {"_review_trame_view", [](BaseSkill& s) { s._review_trame_view(Map{}); }},
      {"_build_box_local_refine_commands", [](BaseSkill& s) { s._build_box_local_refine_commands(Map{}); }},
      {"_assess_mesh_quality", [](BaseSkill& s) { s._assess_mesh_quality(Value(Map{}), Map{}); }},
  };
}

TEST(FrameworkDefaults, SkillOperationsRaiseNotProvidedNamingTheOperation) {
  Framework framework;
  BaseSkill skill = make_skill(framework);
  const auto operations = every_operation();
  ASSERT_EQ(operations.size(), std::size(kSkillOperations));
  for (const auto& op : operations) {
    try {
      op.call(skill);
      FAIL() << op.name << " answered";
    } catch (const NotProvidedError& e) {
      EXPECT_TRUE(mentions(e, op.name)) << e.what();
    }
  }
}

TEST(FrameworkDefaults, PhasesOfTheBaseSkillRaiseNotProvidedNamingThePhase) {
  Framework framework;
  BaseSkill skill = make_skill(framework);
  // The six lifecycle phases of a plain BaseSkill; each lambda captures the skill by reference.
  const std::vector<std::pair<std::string_view, std::function<void()>>> phases = {
      {"prepare", [&] { skill.prepare(); }},               {"review_prepare", [&] { skill.review_prepare(); }},
      {"run", [&] { skill.run(); }},                       {"review_run", [&] { skill.review_run(); }},
      {"analyze", [&] { skill.analyze(); }},               {"review_analyze", [&] { skill.review_analyze(); }},
  };
  for (const auto& [name, call] : phases) {
    try {
      call();
      FAIL() << name << " answered";
    } catch (const NotProvidedError& e) {
      EXPECT_TRUE(mentions(e, name)) << e.what();
    }
  }
}

TEST(FrameworkReplacement, OperationsReceivePositionalAndKeywordArguments) {
  Framework framework;
  std::vector<CallArgs> seen;
  BaseSkill* seen_skill = nullptr;
  // The replacement is installed before the skill is built. It receives the calling skill and its
  // CallArgs, and its return value comes back to the caller unchanged.
  framework.set_operation("_execute_commands", [&](BaseSkill& s, const CallArgs& args) {
    seen_skill = &s;
    seen.push_back(args);
    return Value("done");
  });
  BaseSkill skill = make_skill(framework);
  const Value result = skill._execute_commands(
      List{Value("a"), Value("b")}, Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}});
  EXPECT_EQ(result, Value("done"));
  EXPECT_EQ(seen_skill, &skill);
  ASSERT_EQ(seen.size(), 1U);
  // The command list arrives as a single positional argument, a List wrapping the List, and the
  // keywords keep the order they were given in.
  EXPECT_EQ(seen[0].positional, (List{Value(List{Value("a"), Value("b")})}));
  EXPECT_EQ(seen[0].keywords.keys(), (std::vector<std::string>{"run_mode", "detached"}));
}

TEST(FrameworkReplacement, ReplacedFunctionAnswersAndMayRaise) {
  Framework framework;
  // The replacement echoes its first positional argument; at(0) would throw if none were given.
  framework.set_function("quoted_values", [](const CallArgs& args) { return args.positional.at(0); });
  EXPECT_EQ(framework.function("quoted_values")(CallArgs{List{Value(List{Value("x")})}, Map{}}),
            Value(List{Value("x")}));
  // An exception thrown by a replacement reaches the caller with its type unchanged.
  framework.set_function("resolve_solver_name", [](const CallArgs&) -> Value { throw ValueError("bad solver"); });
  EXPECT_THROW(framework.function("resolve_solver_name")(CallArgs{}), ValueError);
}

TEST(FrameworkWithdraw, WithdrawnNamesAreGone) {
  Framework framework;
  // Withdrawing removes only the named entries, so BaseSkill is still provided. Looking up a
  // withdrawn function throws ImportError, not the NotProvidedError of an unreplaced default.
  framework.withdraw("BaseAgent");
  framework.withdraw("validate_section_cst_coeffs");
  EXPECT_FALSE(framework.provides("BaseAgent"));
  EXPECT_FALSE(framework.provides("validate_section_cst_coeffs"));
  EXPECT_TRUE(framework.provides("BaseSkill"));
  try {
    framework.function("validate_section_cst_coeffs");
    FAIL() << "still there";
  } catch (const ImportError& e) {
    EXPECT_TRUE(mentions(e, "validate_section_cst_coeffs")) << e.what();
  }
}

TEST(FrameworkWithdraw, WithdrawnOperationRaisesNotProvidedWhenCalled) {
  Framework framework;
  // Withdrawing an operation also drops its replacement, and calling it through a skill throws
  // NotProvidedError, unlike the ImportError from looking up a withdrawn host function.
  framework.set_operation("_review_pending_run", [](BaseSkill&, const CallArgs&) { return Value(); });
  framework.withdraw("_review_pending_run");
  BaseSkill skill = make_skill(framework);
  try {
    skill._review_pending_run("msg");
    FAIL() << "still there";
  } catch (const NotProvidedError& e) {
    EXPECT_TRUE(mentions(e, "_review_pending_run")) << e.what();
  }
}

TEST(FrameworkHooks, SeeTheBaseClassConstructorArguments) {
  Framework framework;
  std::vector<CallArgs> agent_calls;
  std::vector<CallArgs> skill_calls;
  std::vector<std::string> registered;
  // Each hook records what it receives: the agent's constructor arguments, the skill's constructor
  // arguments and, for registration, the shared skill.
  framework.on_agent_constructed = [&](BaseAgent&, const CallArgs& args) { agent_calls.push_back(args); };
  framework.on_skill_constructed = [&](BaseSkill&, const CallArgs& args) { skill_calls.push_back(args); };
  framework.on_register_skill = [&](BaseAgent&, const std::shared_ptr<BaseSkill>& s) { registered.push_back(s->name); };

  BaseAgent agent(framework, "wing");
  ASSERT_EQ(agent_calls.size(), 1U);
  // The agent's name arrives as the only positional argument, and there are no keywords.
  EXPECT_EQ(agent_calls[0].positional, (List{Value("wing")}));
  EXPECT_TRUE(agent_calls[0].keywords.empty());

  const Map table{{"n", Value(Map{{"type", Value("int")}, {"default", Value(1)}, {"description", Value("d")}})}};
  auto skill = std::make_shared<BaseSkill>(framework, "s-one", "One.", table,
                                           Map{{"asset_package", Value("wing_assets")}, {"prereq_skill", Value()}});
  ASSERT_EQ(skill_calls.size(), 1U);
  // Name, description and input table arrive as positional arguments in that order, and the
  // keywords arrive unchanged, including the null prereq_skill.
  EXPECT_EQ(skill_calls[0].positional, (List{Value("s-one"), Value("One."), Value(table)}));
  EXPECT_EQ(skill_calls[0].keywords,
            (Map{{"asset_package", Value("wing_assets")}, {"prereq_skill", Value()}}));
  // The accessors return the constructor's values; a null prereq_skill stays null.
  EXPECT_EQ(skill->name, "s-one");
  EXPECT_EQ(skill->description(), "One.");
  EXPECT_EQ(skill->input_info(), table);
  EXPECT_EQ(skill->asset_package(), Value("wing_assets"));
  EXPECT_TRUE(skill->prereq_skill().is_null());

  // Registration calls the hook once; find_skill then returns the same shared_ptr, or nullptr for
  // an unknown name.
  agent.register_skill(skill);
  EXPECT_EQ(registered, (std::vector<std::string>{"s-one"}));
  ASSERT_EQ(agent.skills().size(), 1U);
  EXPECT_EQ(agent.skills()[0], skill);
  EXPECT_EQ(agent.find_skill("s-one"), skill);
  EXPECT_EQ(agent.find_skill("other"), nullptr);
}

TEST(FrameworkHooks, FailingRegistrationKeepsNothingAndReachesTheCaller) {
  Framework framework;
  // The hook throws ValueError, which must reach the caller and leave skills() empty.
  framework.on_register_skill = [](BaseAgent&, const std::shared_ptr<BaseSkill>&) { throw ValueError("refused"); };
  BaseAgent agent(framework, "wing");
  EXPECT_THROW(agent.register_skill(std::make_shared<BaseSkill>(framework, "s", "d", Map{}, Map{})), ValueError);
  EXPECT_TRUE(agent.skills().empty());
}

TEST(FrameworkHooks, UnsetHooksAcceptEverything) {
  Framework framework;
  framework.on_skill_constructed = nullptr;  // a host may also clear a hook it had set
  // With the skill hook cleared and the other hooks as a fresh Framework has them, construction
  // and registration still go through and store the given arguments.
  BaseAgent agent(framework, "wing");
  const Map table{{"n", Value(Map{{"type", Value("int")}, {"default", Value(1)}})}};
  auto skill = std::make_shared<BaseSkill>(framework, "s-one", "One.", table, Map{{"prereq_skill", Value("s-zero")}});
  agent.register_skill(skill);
  EXPECT_EQ(skill->input_info(), table);
  EXPECT_EQ(skill->prereq_skill(), Value("s-zero"));
  EXPECT_EQ(agent.find_skill("s-one"), skill);
}

TEST(FrameworkHooks, FailingSkillConstructionReachesTheCaller) {
  Framework framework;
  framework.on_skill_constructed = [](BaseSkill&, const CallArgs&) { throw TypeError("no skill for you"); };
  // A throwing construction hook makes the BaseSkill constructor itself throw, with the hook's
  // TypeError.
  EXPECT_THROW(BaseSkill(framework, "s", "d", Map{}, Map{}), TypeError);
}

}  // namespace
}  // namespace skyloft
