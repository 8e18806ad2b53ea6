// Operations a skill offers to be called by name, with Python-style binding
// of positional and keyword arguments.

#include <gtest/gtest.h>

#include <string>

#include "skyloft/errors.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft {
namespace {

// A skill offering join(first, second="b", third=null): its arguments as given.
class OfferingSkill : public BaseSkill {
 public:
  // join's parameter first has std::nullopt for its default, so it must be bound; third defaults
  // to a null Value, which is a default like any other. operation_names reports the operations in
  // the order they are offered.
  explicit OfferingSkill(Framework& framework) : BaseSkill(framework, "demo-skill", "A demo.", Map{}, Map{}) {
    // The handler returns the bound arguments as one list in parameter order, so each test can see
    // which positional, keyword and default value filled each slot.
    offer_operation("join", {{"first", std::nullopt}, {"second", Value("b")}, {"third", Value()}},
                    [](const List& arguments) { return Value(arguments); });
    offer_operation("nothing", {}, [](const List&) { return Value(); });
  }
};

// Turns an Error thrown by call into "kind: message", for example "TypeError: join() missing
// required argument 'first'". A call that returns gives "no error", and exceptions not derived
// from Error propagate.
std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return std::string(error.kind()) + ": " + error.what();
  }
  return "no error";
}

TEST(SkillOperations, BindPositionalThenKeywordArgumentsAndFillDefaults) {
  Framework framework;
  OfferingSkill skill(framework);
  EXPECT_EQ(skill.operation_names(), (std::vector<std::string>{"join", "nothing"}));
  EXPECT_EQ(skill.call_operation("join", CallArgs{List{Value(1)}, Map{}}),
            Value(List{Value(1), Value("b"), Value()}));
  // Keywords bind by name, whatever their order in the Map; the unnamed second parameter takes its
  // default "b".
  EXPECT_EQ(skill.call_operation("join", CallArgs{List{}, Map{{"third", Value(3)}, {"first", Value(1)}}}),
            Value(List{Value(1), Value("b"), Value(3)}));
  // Two positional values fill first and second, and third comes by keyword.
  EXPECT_EQ(skill.call_operation("join", CallArgs{List{Value(1), Value(2)}, Map{{"third", Value(3)}}}),
            Value(List{Value(1), Value(2), Value(3)}));
  EXPECT_EQ(skill.call_operation("nothing", CallArgs{}), Value());
}

TEST(SkillOperations, BadCallsNameWhatIsWrong) {
  Framework framework;
  OfferingSkill skill(framework);
  const auto call = [&](std::string_view name, CallArgs args) {
    return message_of([&] { skill.call_operation(name, args); });
  };
  // The error for an unknown operation lists the offered names, joined by ", ".
  EXPECT_EQ(call("split", {}), "KeyError: skill 'demo-skill' offers no operation 'split' (operations: join, nothing)");
  EXPECT_EQ(call("join", {}), "TypeError: join() missing required argument 'first'");
  EXPECT_EQ(call("join", {List{Value(1)}, Map{{"fourth", Value(4)}}}),
            "TypeError: join() got an unexpected keyword argument 'fourth'");
  // first is already bound by the positional 1, so naming it again is an error rather than an
  // override.
  EXPECT_EQ(call("join", {List{Value(1)}, Map{{"first", Value(2)}}}),
            "TypeError: join() got multiple values for argument 'first'");
  // Four positional values for three parameters are rejected before anything is bound by keyword.
  EXPECT_EQ(call("join", {List{Value(1), Value(2), Value(3), Value(4)}, Map{}}),
            "TypeError: join() takes 3 arguments but 4 were given");
}

TEST(SkillOperations, ABaseSkillOffersNone) {
  Framework framework;
  BaseSkill skill(framework, "bare", "Bare.", Map{}, Map{});
  EXPECT_TRUE(skill.operation_names().empty());
  // A plain BaseSkill offers no operations, so any name is a KeyError.
  EXPECT_THROW(skill.call_operation("anything", CallArgs{}), KeyError);
}

}  // namespace
}  // namespace skyloft
