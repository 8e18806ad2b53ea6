#include "wing_run_aero_struct_simulation/log_pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "skyloft_wing/shared_library.hpp"

namespace skyloft::wing {
namespace {

// PCRE2 is loaded when the first pattern is built: no phase parses a log, so
// a phase call does not pay for linking it.  The soname carries the
// library's ABI version, 0 since PCRE2 began.
constexpr const char* kPcre2Library = "libpcre2-8.so.0";

// The entry points used here (the header's macros name the 8-bit ones).
struct Pcre2 {
  decltype(&pcre2_compile_context_create) compile_context_create;
  decltype(&pcre2_compile_context_free) compile_context_free;
  decltype(&pcre2_set_newline) set_newline;
  decltype(&pcre2_compile) compile;
  decltype(&pcre2_get_error_message) get_error_message;
  decltype(&pcre2_jit_compile) jit_compile;
  decltype(&pcre2_code_free) code_free;
  decltype(&pcre2_match_context_create) match_context_create;
  decltype(&pcre2_set_match_limit) set_match_limit;
  decltype(&pcre2_set_depth_limit) set_depth_limit;
  decltype(&pcre2_match_data_create) match_data_create;
  decltype(&pcre2_match_data_free) match_data_free;
  decltype(&pcre2_jit_match) jit_match;
  decltype(&pcre2_match) match;
  decltype(&pcre2_get_ovector_pointer) get_ovector_pointer;
  decltype(&pcre2_get_ovector_count) get_ovector_count;
};

#define SKYLOFT_PCRE2_FUNCTION(name) library_function<decltype(name)>(library, kPcre2Library, SKYLOFT_ENTRY_NAME(name))

const Pcre2& pcre2() {
  static const Pcre2 loaded = [] {
    void* library = open_library(kPcre2Library, "the coupled-log parser");
    return Pcre2{
        SKYLOFT_PCRE2_FUNCTION(pcre2_compile_context_create),
        SKYLOFT_PCRE2_FUNCTION(pcre2_compile_context_free),
        SKYLOFT_PCRE2_FUNCTION(pcre2_set_newline),
        SKYLOFT_PCRE2_FUNCTION(pcre2_compile),
        SKYLOFT_PCRE2_FUNCTION(pcre2_get_error_message),
        SKYLOFT_PCRE2_FUNCTION(pcre2_jit_compile),
        SKYLOFT_PCRE2_FUNCTION(pcre2_code_free),
        SKYLOFT_PCRE2_FUNCTION(pcre2_match_context_create),
        SKYLOFT_PCRE2_FUNCTION(pcre2_set_match_limit),
        SKYLOFT_PCRE2_FUNCTION(pcre2_set_depth_limit),
        SKYLOFT_PCRE2_FUNCTION(pcre2_match_data_create),
        SKYLOFT_PCRE2_FUNCTION(pcre2_match_data_free),
        SKYLOFT_PCRE2_FUNCTION(pcre2_jit_match),
        SKYLOFT_PCRE2_FUNCTION(pcre2_match),
        SKYLOFT_PCRE2_FUNCTION(pcre2_get_ovector_pointer),
        SKYLOFT_PCRE2_FUNCTION(pcre2_get_ovector_count),
    };
  }();
  return loaded;
}

#undef SKYLOFT_PCRE2_FUNCTION

pcre2_code* code_of(void* code) { return static_cast<pcre2_code*>(code); }

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2().match_data_free(data); }
};

// Matching runs without a limit: a log may hold a run of whitespace or
// digits of any length, and every pattern here is linear in what it scans.
pcre2_match_context* unlimited_context() {
  static pcre2_match_context* const context = [] {
    pcre2_match_context* c = pcre2().match_context_create(nullptr);
    if (c == nullptr) throw std::bad_alloc();
    pcre2().set_match_limit(c, UINT32_MAX);
    pcre2().set_depth_limit(c, UINT32_MAX);
    return c;
  }();
  return context;
}

// One match block per thread, big enough for every pattern here: matching
// is then free of allocation and safe from several threads at once.
pcre2_match_data* thread_match_data() {
  thread_local const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2().match_data_create(PatternMatch::kMaxGroups + 1, nullptr));
  if (!data) throw std::bad_alloc();
  return data.get();
}

}  // namespace

std::optional<std::string_view> PatternMatch::group(int index) const {
  if (index < 0 || index > kMaxGroups || !set_[index]) return std::nullopt;
  return subject_.substr(offsets_[2 * index], offsets_[2 * index + 1] - offsets_[2 * index]);
}

Pattern::Pattern(std::string_view pattern, std::uint32_t flags) {
  const Pcre2& lib = pcre2();
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
  if ((flags & kAnchored) != 0) options |= PCRE2_ANCHORED;
  if ((flags & kLineMode) != 0) options |= PCRE2_MULTILINE;
  if ((flags & kIgnoreCase) != 0) options |= PCRE2_CASELESS;
  pcre2_compile_context* context = lib.compile_context_create(nullptr);
  if (context == nullptr) throw std::bad_alloc();
  // Only a line feed ends a line: the text was read with CR and CR LF as LF.
  lib.set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = lib.compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                 &error_offset, context);
  lib.compile_context_free(context);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    lib.get_error_message(error, message, sizeof message);
    throw std::logic_error(fmt::format("pattern '{}' does not compile at {}: {}", pattern, error_offset,
                                       reinterpret_cast<const char*>(message)));
  }
  code_ = code;
  // Without JIT support the interpreter gives the same matches, only slower.
  jit_ = lib.jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

Pattern::~Pattern() { pcre2().code_free(code_of(code_)); }

bool Pattern::match(std::string_view subject, std::size_t offset, PatternMatch& found) const {
  const Pcre2& lib = pcre2();
  pcre2_match_data* data = thread_match_data();
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  pcre2_match_context* context = unlimited_context();
  const int rc = jit_ ? lib.jit_match(code_of(code_), bytes, subject.size(), offset, 0, data, context)
                      : lib.match(code_of(code_), bytes, subject.size(), offset, PCRE2_NO_UTF_CHECK, data, context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) {
    PCRE2_UCHAR message[256];
    lib.get_error_message(rc, message, sizeof message);
    throw std::runtime_error(fmt::format("pattern matching failed: {}", reinterpret_cast<const char*>(message)));
  }
  const PCRE2_SIZE* ovector = lib.get_ovector_pointer(data);
  const std::uint32_t pairs = lib.get_ovector_count(data);
  found.subject_ = subject;
  for (int i = 0; i <= PatternMatch::kMaxGroups; ++i) {
    const bool in_match = static_cast<std::uint32_t>(i) < pairs && i < rc && ovector[2 * i] != PCRE2_UNSET;
    found.set_[i] = in_match;
    found.offsets_[2 * i] = in_match ? ovector[2 * i] : 0;
    found.offsets_[2 * i + 1] = in_match ? ovector[2 * i + 1] : 0;
  }
  return true;
}

}  // namespace skyloft::wing
