// The coupled-log parser on any bytes: it never crashes, raises nothing but
// ValueError, and gives the same record (or the same error) as on the text
// decoded by hand: bytes that do not decode dropped, then CR LF and a lone
// CR read as LF.  That text, parsed again as bytes, gives it once more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft/utf8.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"

namespace {

// The record as JSON (NaN and infinities spelled out), or the error.
template <class Parse>
std::string outcome(Parse parse) {
  try {
    return skyloft::to_json(parse());
  } catch (const skyloft::ValueError& error) {
    return std::string("ValueError: ") + error.what();
  }
}

std::string with_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = with_line_feeds(skyloft::drop_invalid_utf8(bytes));
  const std::string raw = outcome([&] { return skyloft::wing::parse_aero_struct_bytes(bytes); });
  const std::string decoded = outcome([&] { return skyloft::wing::parse_aero_struct_text(text); });
  FUZZ_CHECK(raw == decoded, "raw bytes give\n%s\nthe decoded text gives\n%s", raw.c_str(), decoded.c_str());
  const std::string again = outcome([&] { return skyloft::wing::parse_aero_struct_bytes(text); });
  FUZZ_CHECK(again == decoded, "decoded text read as bytes gives\n%s\nnot\n%s", again.c_str(), decoded.c_str());
  return 0;
}
