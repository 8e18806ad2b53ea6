// List notation on any bytes: the notation of texts holding them, and of a
// mapping keyed by them, is valid UTF-8 and bracketed; so is their JSON.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "skyloft/json.hpp"
#include "skyloft/utf8.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A NUL-separated list of texts, so several items and both quotes meet.
  skyloft::List items;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    items.emplace_back(std::string(bytes.substr(start, end - start)));
    start = end + 1;
  }
  skyloft::Map keyed;
  for (const skyloft::Value& item : items) keyed.set(item.as_text(), skyloft::Value(items.size()));
  const skyloft::Value list(items);

  for (const skyloft::Value& value : {list, skyloft::Value(keyed)}) {
    const std::string notation = skyloft::wing::list_notation(value);
    FUZZ_CHECK(!skyloft::first_invalid_utf8(notation), "notation is not UTF-8");
    FUZZ_CHECK(notation.front() == (value.is_list() ? '[' : '{') && notation.back() == (value.is_list() ? ']' : '}'),
               "notation not bracketed");
    const std::string json = skyloft::to_json(value);
    FUZZ_CHECK(!skyloft::first_invalid_utf8(json), "JSON is not UTF-8");
  }
  return 0;
}
