/*
 * Answers Unicode character queries and upper-cases UTF-8 text through ICU entry points resolved
 * on first use. The resolved function pointers live in one function-local static, so the library
 * is opened and its symbols are looked up once per process. Upper-casing converts UTF-8 to UTF-16,
 * maps the case and converts back. Each step goes through a helper that retries once with the size
 * ICU reports when its first buffer is too small.
 */
#include "skyloft_wing/unicode_data.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <limits>
#include <stdexcept>

#include "skyloft_wing/shared_library.hpp"

namespace skyloft::wing {
namespace {

// The library this ICU's headers belong to; its C entry points carry the
// version suffix that the headers' renaming macros add.
constexpr const char* kIcuLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;

struct Icu {
  decltype(&u_charType) char_type;
  decltype(&u_charDigitValue) digit_value;
  decltype(&u_strFromUTF8WithSub) from_utf8;
  decltype(&u_strToUpper) to_upper;
  decltype(&u_strToUTF8WithSub) to_utf8;
};

template <class Function>
Function* icu_function(void* library, const char* name) {
  return library_function<Function>(library, kIcuLibrary, name);
}

const Icu& icu() {
  // If opening the library or any lookup throws, the static stays uninitialised and the next call
  // tries again.
  static const Icu loaded = [] {
    void* library = open_library(kIcuLibrary, "Unicode text beyond ASCII");
    return Icu{
        icu_function<decltype(u_charType)>(library, SKYLOFT_ENTRY_NAME(u_charType)),
        icu_function<decltype(u_charDigitValue)>(library, SKYLOFT_ENTRY_NAME(u_charDigitValue)),
        icu_function<decltype(u_strFromUTF8WithSub)>(library, SKYLOFT_ENTRY_NAME(u_strFromUTF8WithSub)),
        icu_function<decltype(u_strToUpper)>(library, SKYLOFT_ENTRY_NAME(u_strToUpper)),
        icu_function<decltype(u_strToUTF8WithSub)>(library, SKYLOFT_ENTRY_NAME(u_strToUTF8WithSub)),
    };
  }();
  return loaded;
}

void check(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw std::runtime_error(fmt::format("{} failed: {}", what, static_cast<int>(status)));
}

int32_t length_of(std::size_t size) {
  // Capping the byte count at a quarter of the int32_t maximum keeps the later buffers, up to
  // about three times this size, within the int32_t capacities that ICU takes.
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
    throw std::length_error("text too long to upper-case");
  }
  return static_cast<int32_t>(size);
}

// Runs an ICU call that writes into `out`, twice when the first guess at its
// size was too small.
template <class Out, class Call>
void fill(Out& out, Call call, const char* what) {
  UErrorCode status = U_ZERO_ERROR;
  // On overflow ICU still reports the full length it needs, and that length sizes the second
  // attempt; a result that exactly fills the buffer gets only a not-terminated warning, which
  // check lets through.
  int32_t length = call(out.data(), static_cast<int32_t>(out.size()), status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = call(out.data(), static_cast<int32_t>(out.size()), status);
  }
  check(status, what);
  // Shrinks the buffer to what was written, which drops the spare room of the first guess.
  out.resize(static_cast<std::size_t>(length));
}

}  // namespace

int unicode_category(char32_t cp) { return icu().char_type(static_cast<UChar32>(cp)); }

int unicode_digit_value(char32_t cp) { return icu().digit_value(static_cast<UChar32>(cp)); }

std::string unicode_upper(std::string_view utf8) {
  const Icu& lib = icu();
  const int32_t size = length_of(utf8.size());
  // As ICU's UnicodeString::fromUTF8 and toUTF8String do: U+FFFD for what
  // is ill-formed.
  constexpr UChar32 kReplacement = 0xFFFD;
  // Each UTF-8 byte decodes to at most one UTF-16 unit, so this first guess always fits.
  std::u16string text(utf8.size() + 1, u'\0');
  fill(text, [&](UChar* out, int32_t capacity, UErrorCode& status) {
    int32_t length = 0;
    lib.from_utf8(out, capacity, &length, utf8.data(), size, kReplacement, nullptr, &status);
    return length;
  }, "decoding UTF-8");
  // Full case mapping can lengthen the text (ß becomes SS), so 16 spare units are added; any
  // longer growth goes through the retry.
  std::u16string upper(text.size() + 16, u'\0');
  fill(upper, [&](UChar* out, int32_t capacity, UErrorCode& status) {
    return lib.to_upper(out, capacity, text.data(), static_cast<int32_t>(text.size()), "", &status);
  }, "upper-casing");
  std::string out(upper.size() * 3 + 1, '\0');
  fill(out, [&](char* dest, int32_t capacity, UErrorCode& status) {
    int32_t length = 0;
    lib.to_utf8(dest, capacity, &length, upper.data(), static_cast<int32_t>(upper.size()), kReplacement, nullptr,
                &status);
    return length;
  }, "encoding UTF-8");
  return out;
}

}  // namespace skyloft::wing
