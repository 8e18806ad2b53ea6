/*
 * Unit tests of the host functions that the skills call to build their command lines and to derive
 * wing geometry and reference values. Each test calls a function through a `CallArgs` of
 * positional and keyword values and compares the `Value` it returns, or the kind of error it
 * throws, with worked numbers. `call` builds that argument pack, `floats` builds number lists, and
 * `expect_floats_near` compares float lists item by item. The cases pin edge inputs such as null,
 * empty lists, bools in number lists, texts that look like numbers and counts too large for any
 * list.
 */
#include "skyloft_host/host_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "skyloft/errors.hpp"

namespace skyloft::host {
namespace {

using Fn = Value (*)(const CallArgs&);

// Positional and keyword values are moved into the `CallArgs`, so each call gets its own copy of
// the lists built at the call site.
Value call(Fn fn, List positional, Map keywords = {}) { return fn(CallArgs{std::move(positional), std::move(keywords)}); }

// Every item becomes a float `Value`, so whole numbers like 3.0 stay floats and do not turn into
// integer items.
List floats(std::initializer_list<double> values) {
  List out;
  for (const double v : values) out.emplace_back(v);
  return out;
}

// The ASSERTs end only this helper, not the calling test; they stop a wrong kind or a short list
// from being indexed. Each item must be a float, so an integer 1 fails where 1.0 is expected, and
// values must agree within 1e-12.
void expect_floats_near(const Value& actual, std::initializer_list<double> expected) {
  ASSERT_TRUE(actual.is_list());
  ASSERT_EQ(actual.as_list().size(), expected.size());
  std::size_t i = 0;
  for (const double e : expected) {
    const Value& item = actual.as_list()[i++];
    ASSERT_TRUE(item.is_float()) << "item " << i - 1 << " is " << item.kind_name();
    EXPECT_NEAR(item.as_float(), e, 1e-12) << "item " << i - 1;
  }
}

// --- quoted_values ---------------------------------------------------------

struct QuotedCase {
  Value item;
  std::string word;
};

TEST(QuotedValues, OneWordPerItemQuotedOnlyWhenNeeded) {
  // Each case is one item in, one shell word out: numbers and texts made only of letters, digits
  // and @%+=:,./_- stay bare, and floats keep a decimal point or exponent (5000000.0, 1e-05).
  // Empty text becomes two single quotes, and text with spaces, ';' or '$(' is wrapped in single
  // quotes so the shell sees one argument. An inner single quote closes the quoting, is emitted
  // inside double quotes and reopens it. Null and true come back as None and True.
  const std::vector<QuotedCase> cases = {
      {Value(200000), "200000"},
      {Value(-3), "-3"},
      {Value(5000000.0), "5000000.0"},
      {Value(1e-05), "1e-05"},
      {Value(2.0), "2.0"},
      {Value("naca0012"), "naca0012"},
      {Value("a@b%c+d=e:f,g.h/i_j-k"), "a@b%c+d=e:f,g.h/i_j-k"},
      {Value(""), "''"},
      {Value("two words"), "'two words'"},
      {Value("it's"), "'it'\"'\"'s'"},
      {Value("naca0012; touch pwned"), "'naca0012; touch pwned'"},
      {Value("$(rm -rf ~)"), "'$(rm -rf ~)'"},
      {Value(), "None"},
      {Value(true), "True"},
  };
  for (const auto& c : cases) {
    // The item is wrapped in a one-element list, because the function takes the list as its only
    // positional argument.
    const Value words = call(quoted_values, {Value(List{c.item})});
    EXPECT_EQ(words, Value(List{Value(c.word)})) << c.word;
  }
}

TEST(QuotedValues, KeepsOrderAndGivesNoWordsForNull) {
  EXPECT_EQ(call(quoted_values, {Value(List{Value(1.0), Value("b"), Value(3)})}),
            Value(List{Value("1.0"), Value("b"), Value("3")}));
  // A null argument gives an empty list, the same as an empty list does, so an option with no
  // values adds no words.
  EXPECT_EQ(call(quoted_values, {Value()}), Value(List{}));
  EXPECT_EQ(call(quoted_values, {Value(List{})}), Value(List{}));
}

TEST(QuotedValues, RejectsWhatIsNotAListOfPlainItems) {
  // Plain text and a bare number are not lists, and a list inside the list is not a plain item;
  // all three are type errors.
  EXPECT_THROW(call(quoted_values, {Value("abc")}), TypeError);
  EXPECT_THROW(call(quoted_values, {Value(3)}), TypeError);
  EXPECT_THROW(call(quoted_values, {Value(List{Value(List{Value(1)})})}), TypeError);
}

// --- resolve_solver_name ---------------------------------------------------

struct SolverCase {
  Value requested;
  Value mach;
  Value boundary;
  std::string expected;
};

TEST(ResolveSolverName, RequestedNameElseMachRules) {
  // Unless the requested name is "auto" in any letter case, empty, null or not text at all, it is
  // returned as given, whatever the Mach number. Otherwise Mach below 0.3 gives DASimpleFoam and
  // Mach from 0.3 up to just under the boundary (0.69999) gives DARhoSimpleFoam. At or above the
  // boundary (0.7, or the integer 1) it gives the third argument, DAHisaFoam here.
  const std::vector<SolverCase> cases = {
      {Value("DAPimpleFoam"), Value(2.0), Value(0.7), "DAPimpleFoam"},
      {Value("auto"), Value(0.2), Value(0.7), "DASimpleFoam"},
      {Value("AUTO"), Value(0.29999), Value(0.7), "DASimpleFoam"},
      {Value("Auto"), Value(0.3), Value(0.7), "DARhoSimpleFoam"},
      {Value(""), Value(0.5), Value(0.7), "DARhoSimpleFoam"},
      {Value(), Value(0.7), Value(0.7), "DAHisaFoam"},
      {Value("auto"), Value(1), Value(0.7), "DAHisaFoam"},
      {Value("auto"), Value(0.69999), Value(0.7), "DARhoSimpleFoam"},
      {Value(3), Value(0.1), Value(0.7), "DASimpleFoam"},
  };
  for (const auto& c : cases) {
    // The third and fourth positionals are the supersonic solver name and the transonic Mach
    // boundary, as the keyword test names them.
    const Value name = call(resolve_solver_name, {c.requested, c.mach, Value("DAHisaFoam"), c.boundary});
    EXPECT_EQ(name, Value(c.expected)) << c.expected;
  }
}

TEST(ResolveSolverName, TakesTheLastTwoByKeyword) {
  // Mach 0.9 is above the keyword boundary of 0.8, so the supersonic name is chosen.
  const Value name = call(resolve_solver_name, {Value("auto"), Value(0.9)},
                          Map{{"supersonic_solver_name", Value("DAHisaFoam")},
                              {"transonic_mach_boundary", Value(0.8)}});
  EXPECT_EQ(name, Value("DAHisaFoam"));
}

TEST(ResolveSolverName, MachMustBeANumberWhenItDecides) {
  // Mach given as text, or a null boundary, is a type error only on the "auto" path; a named
  // solver skips both checks.
  EXPECT_THROW(call(resolve_solver_name, {Value("auto"), Value("0.2"), Value("DAHisaFoam"), Value(0.7)}), TypeError);
  EXPECT_THROW(call(resolve_solver_name, {Value("auto"), Value(0.2), Value("DAHisaFoam"), Value()}), TypeError);
  // A named solver needs no Mach number.
  EXPECT_EQ(call(resolve_solver_name, {Value("X"), Value(), Value("DAHisaFoam"), Value()}), Value("X"));
}

// --- validate_section_cst_coeffs -------------------------------------------

List coefficients(std::size_t n) {
  // Items alternate between float 0.1 and integer 2, so these tests also show that whole numbers
  // count as numbers.
  List out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      out.emplace_back(0.1);
    } else {
      out.emplace_back(2);
    }
  }
  return out;
}

TEST(ValidateSectionCstCoeffs, NullAndTheExactCountPass) {
  // Arguments are the coefficients, the coefficients per surface, the number of sections and the
  // label used in messages; a passing check returns null.
  EXPECT_EQ(call(validate_section_cst_coeffs, {Value(), Value(8), Value(2), Value("wing")}), Value());
  // 32 = 2 x 8 coefficients x 2 sections; the leading 2 is part of the count here, since the
  // message spells it out.
  EXPECT_EQ(call(validate_section_cst_coeffs, {Value(coefficients(32)), Value(8), Value(2), Value("wing")}), Value());
}

TEST(ValidateSectionCstCoeffs, WrongCountNamesLabelExpectedAndActual) {
  try {
    // One short of 32 must raise a ValueError whose text gives the label, the expected 32 with its
    // factors and the actual 31.
    call(validate_section_cst_coeffs, {Value(coefficients(31)), Value(8), Value(2), Value("wing")});
    FAIL() << "no error";
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "wing CST coefficients must have 32 values (2 x 8 coefficients x 2 sections), got 31.");
  }
}

TEST(ValidateSectionCstCoeffs, EveryRejectionNamesLabelExpectedAndActual) {
  // With 2 coefficients and 2 sections, 2 x 2 x 2 = 8 values are expected; item 3 is counted from
  // zero and is the bool put in here.
  List with_bool = coefficients(8);
  with_bool[3] = Value(true);
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(with_bool), "tip CST coefficients must be 8 numbers (2 x 2 coefficients x 2 sections), got 8 values of "
                         "which item 3 is a bool."},
      {Value("0.1 0.2"), "tip CST coefficients must be a list of 8 numbers (2 x 2 coefficients x 2 sections), got str."},
  };
  // Both rejections are ValueError, even for text in place of a list, and the message names the
  // Python-style type "str".
  for (const auto& [coeffs, message] : cases) {
    try {
      call(validate_section_cst_coeffs, {coeffs, Value(2), Value(2), Value("tip")});
      ADD_FAILURE() << "no error for " << message;
    } catch (const ValueError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

TEST(ValidateSectionCstCoeffs, ACountBeyondAnyLengthIsAValueErrorNotAnOverflow) {
  // 2 x 2^62 x 2 is 2^64, beyond the signed 64-bit range, so the expected count must be rejected
  // as a ValueError instead of wrapping to a small number.
  const Value huge(static_cast<std::int64_t>(1) << 62);
  EXPECT_THROW(call(validate_section_cst_coeffs, {Value(coefficients(4)), huge, Value(2), Value("wing")}), ValueError);
  EXPECT_THROW(call(validate_section_cst_coeffs, {Value(coefficients(4)), Value(2), huge, Value("wing")}), ValueError);
}

TEST(ValidateSectionCstCoeffs, RejectsItemsThatAreNotNumbers) {
  List with_bool = coefficients(8);
  with_bool[3] = Value(true);
  List with_text = coefficients(8);
  // A number written as text is not a number here; only integers and floats pass, and bools are
  // refused despite being integer-like.
  with_text[0] = Value("0.1");
  for (const List& bad : {with_bool, with_text}) {
    EXPECT_THROW(call(validate_section_cst_coeffs, {Value(bad), Value(2), Value(2), Value("wing")}), ValueError);
  }
  EXPECT_THROW(call(validate_section_cst_coeffs, {Value("0.1 0.2"), Value(2), Value(2), Value("wing")}), ValueError);
}

// --- reference_geometry ----------------------------------------------------

TEST(ReferenceGeometry, GivenValuesComeBackUnchanged) {
  // Given area and length come back unchanged even when they are not numbers, such as the text
  // "2", because nothing is computed.
  const Value result = call(reference_geometry, {Value(floats({1.0, 1.0})), Value(floats({3.0})), Value(5), Value("2")});
  EXPECT_EQ(result, Value(List{Value(5), Value("2")}));
}

TEST(ReferenceGeometry, PlanformAreaAndMeanAerodynamicChord) {
  // Trapezoid of chords 2 and 1 over 3: area 4.5, MAC 3 * (4 + 2 + 1) / 3 / 4.5.
  expect_floats_near(call(reference_geometry, {Value(floats({2.0, 1.0})), Value(floats({3.0})), Value(), Value()}),
                     {4.5, 7.0 / 4.5});
  // Two segments add up; whole-number chords are numbers too.
  const Value two = call(reference_geometry,
                         {Value(List{Value(2), Value(2), Value(1)}), Value(floats({1.0, 2.0})), Value(), Value()});
  // Segment one has chords 2 and 2 over span 1: area 2 and term 1 x (4 + 4 + 4) / 3 = 4. Segment
  // two has chords 2 and 1 over span 2: area 3 and term 2 x (4 + 2 + 1) / 3 = 14/3. Total area 5,
  // and the length is (4 + 14/3) / 5.
  expect_floats_near(two, {2.0 + 3.0, (1.0 * 12.0 / 3.0 + 2.0 * 7.0 / 3.0) / 5.0});
}

TEST(ReferenceGeometry, ComputedLengthUsesThePlanformAreaNotTheGivenOne) {
  // Chords 1 and 1 over span 3 have planform area 3 and term 3 x (1 + 1 + 1) / 3 = 3, so the
  // length is 3 / 3 = 1. Dividing by the given area 10 would give 0.3 instead.
  const Value result =
      call(reference_geometry, {Value(floats({1.0, 1.0})), Value(floats({3.0})), Value(10.0), Value()});
  EXPECT_EQ(result.as_list()[0], Value(10.0));
  EXPECT_NEAR(result.as_list()[1].as_float(), 1.0, 1e-15);
}

TEST(ReferenceGeometry, InconsistentOrDegenerateGeometryRaises) {
  // Two chords need exactly one span; two spans is a ValueError. One chord with no spans gives
  // zero area, which shows up as a division by zero.
  EXPECT_THROW(call(reference_geometry, {Value(floats({1.0, 1.0})), Value(floats({3.0, 1.0})), Value(), Value()}),
               ValueError);
  EXPECT_THROW(call(reference_geometry, {Value(floats({1.0})), Value(List{}), Value(), Value()}), ZeroDivisionError);
  EXPECT_THROW(call(reference_geometry, {Value(List{Value(true), Value(1.0)}), Value(floats({3.0})), Value(), Value()}),
               TypeError);
}

// --- sweep_to_x and interpolate_spanwise -----------------------------------

TEST(SweepToX, AccumulatesTheLeadingEdgeOffsets) {
  // Each segment moves the leading edge by its span times the tangent of its sweep in degrees: 0,
  // then 0 + 1 x tan 45 = 1, then 1 + 2 x tan 0 = 1. A sweep of -45 over span 2 gives -2, and one
  // station with no sweeps gives just 0.
  expect_floats_near(call(sweep_to_x, {Value(floats({0.0, 1.0, 3.0})), Value(floats({45.0, 0.0}))}),
                     {0.0, 1.0, 1.0});
  expect_floats_near(call(sweep_to_x, {Value(floats({0.0, 2.0})), Value(List{Value(-45)})}), {0.0, -2.0});
  expect_floats_near(call(sweep_to_x, {Value(floats({0.0})), Value(List{})}), {0.0});
}

TEST(SweepToX, NeedsOneSweepPerSegment) {
  // Two stations form one segment, so two sweeps is one too many.
  EXPECT_THROW(call(sweep_to_x, {Value(floats({0.0, 1.0})), Value(floats({1.0, 2.0}))}), ValueError);
}

TEST(InterpolateSpanwise, PiecewiseLinearAtFractionsOfTheLastStationClampedToTheEnds) {
  // Fractions are scaled by the last station, 3, and clamped to the ends. 0.5 is span 1.5, a
  // quarter of the way from 1 to 3, so 0.5 + 0.25 x (0.25 - 0.5) = 0.4375. 1/3 lands on station 1
  // and gives 0.5, -0.1 clamps to 1.0 and 1.5 clamps to 0.25.
  const Value result = call(interpolate_spanwise, {Value(floats({0.0, 1.0, 3.0})), Value(floats({1.0, 0.5, 0.25})),
                                                   Value(floats({0.0, 0.5, 1.0, -0.1, 1.5, 1.0 / 3.0}))});
  expect_floats_near(result, {1.0, 0.4375, 0.25, 1.0, 0.25, 0.5});
}

TEST(InterpolateSpanwise, RejectsMismatchedOrDecreasingStations) {
  EXPECT_THROW(call(interpolate_spanwise, {Value(floats({0.0, 1.0})), Value(floats({1.0})), Value(floats({0.5}))}),
               ValueError);
  EXPECT_THROW(
      call(interpolate_spanwise, {Value(floats({0.0, 2.0, 1.0})), Value(floats({1.0, 2.0, 3.0})), Value(floats({0.5}))}),
      ValueError);
  // Stations must match values one to one and must not decrease, and an empty table has nothing to
  // interpolate.
  EXPECT_THROW(call(interpolate_spanwise, {Value(List{}), Value(List{}), Value(floats({0.5}))}), ValueError);
}

// --- pressure-profile reference values and suffixes ------------------------

TEST(PressureProfileReferenceValues, FreestreamAtThreeHundredKelvin) {
  // The argument is the Mach number. The expected values agree with u0 = 0.5 x sqrt(1.4 x 287 x
  // 300) = 173.594 and a scale of 0.5 x (101325 / (287 x 300)) x u0^2 = 17731.875.
  const Value result = call(compute_pressure_profile_reference_values, {Value(0.5)});
  const Map& values = result.as_map();
  // The key order is checked as well as the values.
  ASSERT_EQ(values.keys(), (std::vector<std::string>{"reference_pressure", "pressure_coefficient_scale", "u0"}));
  EXPECT_EQ(values.at("reference_pressure"), Value(101325.0));
  EXPECT_NEAR(values.at("u0").as_float(), 173.59435474692143, 1e-9);
  EXPECT_NEAR(values.at("pressure_coefficient_scale").as_float(), 17731.875, 1e-6);
  EXPECT_THROW(call(compute_pressure_profile_reference_values, {Value("0.5")}), TypeError);
}

TEST(PressureProfilePlotSuffixes, PercentRoundedAndPaddedToThreeDigits) {
  // Each fraction is times 100 and padded to three digits. 1 gives eta100, 0.05 gives eta005 and
  // 12.5 gives eta012. 0.285, held as a double just under 28.5, gives eta028. Decimal text such as
  // "0.75" is converted, and the repeated 0.25 keeps its place.
  const Value result = call(pressure_profile_plot_suffixes,
                            {Value(List{Value(0.25), Value(0.5), Value(1), Value(0.05), Value(0.125), Value("0.75"),
                                        Value(0.285), Value(0.25)})});
  EXPECT_EQ(result, Value(List{Value("eta025"), Value("eta050"), Value("eta100"), Value("eta005"), Value("eta012"),
                               Value("eta075"), Value("eta028"), Value("eta025")}));
}

TEST(PressureProfilePlotSuffixes, RejectsWhatIsNoFraction) {
  EXPECT_THROW(call(pressure_profile_plot_suffixes, {Value(0.5)}), TypeError);
  EXPECT_THROW(call(pressure_profile_plot_suffixes, {Value(List{Value("half")})}), ValueError);
  // Only decimal texts are numbers, as in the skills' own conversion.
  EXPECT_THROW(call(pressure_profile_plot_suffixes, {Value(List{Value("0x1p-2")})}), ValueError);
  // Surrounding spaces and a leading plus sign are allowed in decimal text; hexadecimal float text
  // is not.
  EXPECT_EQ(call(pressure_profile_plot_suffixes, {Value(List{Value(" +0.25 ")})}), Value(List{Value("eta025")}));
  EXPECT_THROW(call(pressure_profile_plot_suffixes, {Value(List{Value()})}), TypeError);
}

TEST(HostFunctions, MissingArgumentIsATypeError) {
  // sweep_to_x needs two positionals, so one missing is a type error, not an out-of-range read.
  EXPECT_THROW(call(sweep_to_x, {Value(floats({0.0}))}), TypeError);
}

}  // namespace
}  // namespace skyloft::host
