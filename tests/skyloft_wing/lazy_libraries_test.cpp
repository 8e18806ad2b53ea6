// ICU and PCRE2 are opened on first use: a missing library is a clear
// error, and ICU's C interface, reached that way, gives what its C++ one
// gives.

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "skyloft/errors.hpp"
#include "skyloft_wing/shared_library.hpp"
#include "skyloft_wing/unicode_data.hpp"

namespace skyloft::wing {
namespace {

using namespace std::string_literals;

TEST(SharedLibrary, AMissingLibraryIsAnImportErrorNamingItAndItsUse) {
  try {
    open_library("libskyloft-no-such-library.so.7", "the test of a missing library");
    FAIL() << "a missing library opened";
  } catch (const ImportError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("libskyloft-no-such-library.so.7"), std::string::npos) << message;
    EXPECT_NE(message.find("the test of a missing library"), std::string::npos) << message;
  }
}

TEST(SharedLibrary, AMissingEntryPointIsAnImportError) {
  void* libc = open_library("libc.so.6", "the test");
  EXPECT_NE(library_symbol(libc, "libc.so.6", "strlen"), nullptr);
  EXPECT_THROW(library_symbol(libc, "libc.so.6", "skyloft_no_such_function"), ImportError);
}

// The C++ interface the module used before, linked into this test only.
std::string upper_through_unicode_string(const std::string& text) {
  std::string upper;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
}

TEST(UnicodeUpper, FullCaseMappingOfTheRootLocale) {
  const struct {
    std::string text;
    std::string upper;
  } cases[] = {
      {"straße", "STRASSE"},
      {"ﬁx", "FIX"},                    // a ligature becomes two letters
      {"ΐ", "\u0399\u0308\u0301"},      // one letter becomes three characters
      {"ǆ", "Ǆ"},
      {"istanbul", "ISTANBUL"},         // no Turkish dotted I in the root locale
      {"\xff" "ab", "\uFFFD" "AB"},     // an ill-formed byte becomes U+FFFD
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate too
      {"a\0b"s, "A\0B"s},
      {"", ""},
      {std::string(3000, 'a') + "ß", std::string(3000, 'A') + "SS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unicode_upper(c.text), c.upper) << c.text;
    EXPECT_EQ(unicode_upper(c.text), upper_through_unicode_string(c.text)) << c.text;
  }
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "ßﬃΐ";
  EXPECT_EQ(unicode_upper(many), upper_through_unicode_string(many));
}

TEST(UnicodeData, CategoriesAndDigitValues) {
  EXPECT_EQ(unicode_category(U'\u00A0'), U_SPACE_SEPARATOR);
  EXPECT_EQ(unicode_category(U'\u200B'), U_FORMAT_CHAR);
  EXPECT_EQ(unicode_category(U'\U000E0080'), U_UNASSIGNED);
  EXPECT_EQ(unicode_category(U'é'), U_LOWERCASE_LETTER);
  EXPECT_EQ(unicode_category(U'\u0663'), U_DECIMAL_DIGIT_NUMBER);
  EXPECT_EQ(unicode_digit_value(U'\u0663'), 3);
  EXPECT_EQ(unicode_digit_value(U'\uFF19'), 9);
  EXPECT_EQ(unicode_digit_value(U'é'), -1);
  for (char32_t cp = 0x80; cp < 0x3000; ++cp) {
    EXPECT_EQ(unicode_category(cp), u_charType(static_cast<UChar32>(cp))) << static_cast<unsigned>(cp);
    EXPECT_EQ(unicode_digit_value(cp), u_charDigitValue(static_cast<UChar32>(cp))) << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace skyloft::wing
