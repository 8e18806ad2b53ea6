// The JSON reader on any bytes: no crash; what it accepts is written as
// valid UTF-8 and reads back to the same value, and writing is stable; the
// lossy reading (invalid bytes dropped) agrees with the strict one on valid
// UTF-8; a lower depth limit only refuses more; keeping lone surrogates only
// accepts more, and what it keeps is written back as read.  Any bytes as a
// text are written as valid UTF-8 that reads back (keeping lone surrogates)
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft/utf8.hpp"

namespace {

using skyloft::LoneSurrogates;

std::optional<skyloft::Value> read(std::string_view text, std::size_t max_depth = skyloft::kMaxJsonDepth,
                                   LoneSurrogates surrogates = LoneSurrogates::Refuse) {
  try {
    return skyloft::parse_json(text, "fuzz", max_depth, surrogates);
  } catch (const skyloft::JSONDecodeError&) {
    return std::nullopt;
  }
}

void check_round_trip(const skyloft::Value& value, LoneSurrogates surrogates = LoneSurrogates::Refuse) {
  const std::string written = skyloft::to_json(value);
  FUZZ_CHECK(!skyloft::first_invalid_utf8(written), "written: %s", written.c_str());
  const std::optional<skyloft::Value> again = read(written, skyloft::kMaxJsonDepth, surrogates);
  FUZZ_CHECK(again.has_value(), "written text not read back: %s", written.c_str());
  FUZZ_CHECK(*again == value, "read back differently: %s", written.c_str());
  FUZZ_CHECK(skyloft::to_json(*again) == written, "written differently: %s", written.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<skyloft::Value> strict = read(bytes);
  if (strict) check_round_trip(*strict);
  // A lower depth limit refuses more, never reads differently.
  const std::optional<skyloft::Value> shallow = read(bytes, 1 + size % 4);
  if (shallow) FUZZ_CHECK(strict && *shallow == *strict, "a lower depth limit read differently");
  const std::optional<skyloft::Value> kept = read(bytes, skyloft::kMaxJsonDepth, LoneSurrogates::Keep);
  if (strict) FUZZ_CHECK(kept && *kept == *strict, "keeping lone surrogates read differently");
  if (kept) check_round_trip(*kept, LoneSurrogates::Keep);

  const skyloft::Value text{std::string(bytes)};
  const std::string written = skyloft::to_json(text);
  FUZZ_CHECK(!skyloft::first_invalid_utf8(written), "text written: %s", written.c_str());
  const std::optional<skyloft::Value> text_again = read(written, skyloft::kMaxJsonDepth, LoneSurrogates::Keep);
  FUZZ_CHECK(text_again && *text_again == text, "text read back differently: %s", written.c_str());

  const std::string cleaned = skyloft::drop_invalid_utf8(bytes);
  FUZZ_CHECK(!skyloft::first_invalid_utf8(cleaned), "dropping left invalid UTF-8");
  FUZZ_CHECK(skyloft::drop_invalid_utf8(cleaned) == cleaned, "dropping twice changed the text");
  const std::optional<skyloft::Value> lossy = read(cleaned);
  if (lossy) check_round_trip(*lossy);
  if (!skyloft::first_invalid_utf8(bytes)) {
    FUZZ_CHECK(cleaned == bytes, "valid UTF-8 was changed");
    FUZZ_CHECK(strict.has_value() == lossy.has_value() && (!strict || *strict == *lossy), "lossy and strict differ");
  }
  return 0;
}
