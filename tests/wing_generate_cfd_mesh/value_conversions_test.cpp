/*
 * Checks the conversions that turn host values into whole numbers and doubles, and the readers
 * that take inputs and advanced settings from a skill through them. to_whole accepts integers,
 * finite doubles truncated toward zero and trimmed decimal integer texts. to_floating accepts
 * numbers and decimal texts. Both throw ConversionError naming what was being converted. Setting
 * readers take an entry's value key and throw KeyError when the setting or its value is absent,
 * never handing back a null.
 */
#include "wing_generate_cfd_mesh/value_conversions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_host.hpp"
#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

using ::testing::HasSubstr;

TEST(WholeNumberConversion, AcceptedValues) {
  // Doubles truncate toward zero: 1.9 gives 1, -7.9 gives -7 and -0.5 gives 0. Texts may carry one
  // sign and surrounding whitespace such as a tab and newline.
  const std::pair<Value, std::int64_t> cases[] = {
      {Value(7), 7},          {Value(-12), -12},      {Value(1.9), 1},     {Value(-0.5), 0},
      {Value(7.9), 7},        {Value(-7.9), -7},      {Value(" 42 "), 42}, {Value("-3"), -3},
      {Value("+5"), 5},       {Value("\t8\n"), 8},    {Value(4000.7), 4000},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(to_whole(value, "setting"), expected) << plain_text(value);
}

TEST(WholeNumberConversion, RejectedValuesNameWhatWasConverted) {
  // Refused: null, booleans (not read as 0 or 1), fractional or malformed texts, texts with inner
  // spaces, lists, maps and the non-finite doubles.
  const Value cases[] = {
      Value(),          Value(true),  Value("1.5"), Value("abc"), Value(""),
      Value("+-5"),     Value("4 2"), Value(List{Value(1)}),      Value(Map{{"value", Value(1)}}),
      Value(std::numeric_limits<double>::quiet_NaN()), Value(std::numeric_limits<double>::infinity()),
  };
  for (const Value& value : cases) {
    try {
      to_whole(value, "advanced setting 'n_layers'");
      ADD_FAILURE() << "accepted " << plain_text(value);
    } catch (const ConversionError& e) {
      // Only the name inside the label has to appear in the message, not its full wording.
      EXPECT_THAT(e.what(), HasSubstr("n_layers"));
    }
  }
}

TEST(WholeNumberConversion, FloatsTruncateOverTheWholeInt64Range) {
  // 9.2e18 is an exact double below the int64 maximum, and -2^63 is the lowest int64; both convert
  // exactly.
  EXPECT_EQ(to_whole(Value(9.2e18), "setting"), 9200000000000000000);
  EXPECT_EQ(to_whole(Value(-9223372036854775808.0), "setting"), std::numeric_limits<std::int64_t>::min());
  // Beyond it there is no int64 to give: a clear error that shows the value.
  for (const double d : {9223372036854775808.0, -9223372036854777856.0, 1e300}) {
    try {
      to_whole(Value(d), "advanced setting 'n_layers'");
      ADD_FAILURE() << d;
    } catch (const ConversionError& e) {
      EXPECT_THAT(e.what(), HasSubstr("n_layers"));
      EXPECT_THAT(e.what(), HasSubstr(floating_text(d)));
    }
  }
}

TEST(FloatingConversion, TextsBeyondTheDoubleRangeReadAsInfinityOrZero) {
  // Overflowing decimal texts give a signed infinity and underflowing ones give zero, with no
  // error. For example, 0.001e312 is 1e309, beyond the largest double, and 1000000e-330 is 1e-324,
  // which rounds to zero.
  const std::pair<const char*, double> cases[] = {
      {"1e400", std::numeric_limits<double>::infinity()},
      {" -1e400 ", -std::numeric_limits<double>::infinity()},
      {"+17976931348623159e292", std::numeric_limits<double>::infinity()},
      {"0.001e312", std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
      {"2e-324", 0.0},
      {"123e-330", 0.0},
      {"1000000e-330", 0.0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(to_floating(Value(text), "setting"), expected) << text;
  }
  // An underflowing negative text keeps its sign; -0.0 equals 0.0, so only signbit tells them
  // apart.
  const double negative_zero = to_floating(Value("-1e-400"), "setting");
  EXPECT_EQ(negative_zero, 0.0);
  EXPECT_TRUE(std::signbit(negative_zero));
}

TEST(FloatingConversion, AcceptedValues) {
  const std::pair<Value, double> cases[] = {
      {Value(3), 3.0}, {Value(2.5), 2.5}, {Value("1.5"), 1.5}, {Value(" -2e3 "), -2000.0}, {Value("+.5"), 0.5},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(to_floating(value, "setting"), expected) << plain_text(value);
  // The non-finite numbers themselves (JSON's NaN and Infinity) are numbers.
  EXPECT_TRUE(std::isnan(to_floating(Value(std::numeric_limits<double>::quiet_NaN()), "setting")));
  EXPECT_TRUE(std::isinf(to_floating(Value(-std::numeric_limits<double>::infinity()), "setting")));
}

// Only a decimal number is a number text: a bound given as the text "nan"
// would otherwise switch its check off without a word.
TEST(NumberTextConversion, WordsForNonFiniteValuesAreNoNumbers) {
  const std::string what = "advanced setting 'force_std_pass'";
  // Spelling, sign and case vary; to_floating and to_whole both refuse each word.
  for (const char* text : {"nan", "NaN", " inf ", "-Infinity", "+inf", "INFINITY", "-nan", "infinity"}) {
    try {
      to_floating(Value(text), what);
      ADD_FAILURE() << "accepted " << text;
    } catch (const ConversionError& e) {
      EXPECT_THAT(e.what(), HasSubstr(what)) << text;
    }
    EXPECT_THROW(to_whole(Value(text), what), ConversionError) << text;
  }
}

TEST(FloatingConversion, RejectedValuesNameWhatWasConverted) {
  // Hex texts, a bare exponent marker and doubled signs are refused, as are null, booleans and an
  // empty list.
  const Value cases[] = {Value(), Value(false), Value("abc"), Value(""), Value("0x10"), Value("1e"), Value("+-1"),
                         Value(List{})};
  for (const Value& value : cases) {
    try {
      to_floating(value, "advanced setting 'd0'");
      ADD_FAILURE() << "accepted " << plain_text(value);
    } catch (const ConversionError& e) {
      EXPECT_THAT(e.what(), HasSubstr("d0"));
    }
  }
}

class SettingReadTest : public ::testing::Test {
 protected:
  skyloft::testing::RecordingHost host;
  WingGenerateCFDMesh skill{host.framework, host.bindings()};
};

TEST_F(SettingReadTest, ReadsTheValueOfTheEntry) {
  // Settings are maps, and the value key wins even when default is also present. A present null
  // value comes back as null, not as an error.
  skill.adv_params.set("d0", Value(Map{{"value", Value(1e-05)}, {"default", Value(2.0)}}));
  skill.adv_params.set("sym_axis", Value(Map{{"value", Value()}}));
  EXPECT_EQ(adv_value(skill, "d0"), Value(1e-05));
  EXPECT_EQ(adv_floating(skill, "d0"), 1e-05);
  EXPECT_TRUE(adv_value(skill, "sym_axis").is_null());
}

TEST_F(SettingReadTest, MissingSettingOrValueIsAKeyErrorNeverANull) {
  // d0 has only a default and blunt_te is absent; all three readers treat both as missing.
  skill.adv_params.set("d0", Value(Map{{"default", Value(1e-05)}}));
  for (const char* name : {"d0", "blunt_te"}) {
    try {
      adv_value(skill, name);
      ADD_FAILURE() << name;
    } catch (const KeyError& e) {
      EXPECT_THAT(e.what(), HasSubstr(name));
    }
    EXPECT_THROW(adv_floating(skill, name), KeyError);
    EXPECT_THROW(adv_whole(skill, name), KeyError);
  }
}

TEST_F(SettingReadTest, FailedConversionNamesTheSetting) {
  // The text "many" reaches to_whole, whose error carries the setting's name.
  skill.adv_params.set("hyperbolic_sweeps", Value(Map{{"value", Value("many")}}));
  try {
    adv_whole(skill, "hyperbolic_sweeps");
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_THAT(e.what(), HasSubstr("hyperbolic_sweeps"));
  }
}

TEST_F(SettingReadTest, InputsAreReadByNameWithoutFallback) {
  // Inputs are plain values, not maps with value keys. An absent input is a KeyError, while a
  // present null input reaches the conversion and fails there.
  skill.inputs.set("y_plus", Value(30));
  EXPECT_EQ(input_floating(skill, "y_plus"), 30.0);
  EXPECT_THROW(input_value(skill, "mach_number"), KeyError);
  skill.inputs.set("mesh_cells", Value());
  try {
    input_whole(skill, "mesh_cells");
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_THAT(e.what(), HasSubstr("mesh_cells"));
  }
}

}  // namespace
}  // namespace skyloft::wing
