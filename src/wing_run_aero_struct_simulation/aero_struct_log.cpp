#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "skyloft/errors.hpp"
#include "wing_run_aero_struct_simulation/log_pattern.hpp"
#include "wing_run_aero_struct_simulation/log_text.hpp"
#include "wing_run_aero_struct_simulation/number_text.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kConvergedMarker = "NL: NLBGS Converged";
constexpr std::string_view kPrimalWords = "Running Primal Solver";
constexpr std::string_view kFunctionWord = "Function";
constexpr std::array<std::string_view, 3> kCoefficients = {"CD", "CL", "CM"};
constexpr std::array<std::string_view, 6> kFields = {"U0", "U1", "U2", "he", "p", "nuTilda"};

#define SKYLOFT_NUMBER R"([\d.eE+\-]+)"
#define SKYLOFT_HSPACE R"([^\S\n])"

// Each pattern is tried only where its literal start stands, anchored there;
// every match starts with such a literal, so this finds exactly the matches
// that a search over the whole text finds.  No match can hold the literal
// start of another of its kind, so the matches never overlap.
struct LogPatterns {
  Pattern cut{"NL:" SKYLOFT_HSPACE "+NLBGS" SKYLOFT_HSPACE R"(+\d+)" SKYLOFT_HSPACE "+;", kAnchored};
  Pattern coupling{"NL:" SKYLOFT_HSPACE "+NLBGS" SKYLOFT_HSPACE R"(+(\d+))" SKYLOFT_HSPACE "+;" SKYLOFT_HSPACE
                   "+(" SKYLOFT_NUMBER ")" SKYLOFT_HSPACE "+(" SKYLOFT_NUMBER ")",
                   kAnchored};
  Pattern primal{R"(Running Primal Solver\s+\d+)", kAnchored};
  Pattern converged_function{R"(Function\s+CD\s+std\s+()" SKYLOFT_NUMBER
                             R"()\s+satisfied the prescribed tolerance\s+()" SKYLOFT_NUMBER ")",
                             kAnchored};
  Pattern nan_inf{R"(\b(nan|inf)\b)", kAnchored | kIgnoreCase};
  std::array<std::unique_ptr<Pattern>, 3> coefficient;
  std::array<std::unique_ptr<Pattern>, 6> init_res;

  LogPatterns() {
    for (std::size_t i = 0; i < kCoefficients.size(); ++i) {
      coefficient[i] = std::make_unique<Pattern>(
          fmt::format("^{}:\\s*({})(?:{}+\\w+:{}*({}))?", kCoefficients[i], SKYLOFT_NUMBER, SKYLOFT_HSPACE,
                      SKYLOFT_HSPACE, SKYLOFT_NUMBER),
          kAnchored | kLineMode);
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      init_res[i] = std::make_unique<Pattern>(fmt::format("^{}\\s+initRes:\\s*({})", kFields[i], SKYLOFT_NUMBER),
                                              kAnchored | kLineMode);
    }
  }
};

#undef SKYLOFT_NUMBER
#undef SKYLOFT_HSPACE

const LogPatterns& log_patterns() {
  static const LogPatterns patterns;
  return patterns;
}

char lower_ascii(char c) { return static_cast<char>(c | 0x20); }

bool ascii_word_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A byte after a field name that may begin the whitespace the pattern needs:
// ASCII whitespace, or the lead byte of a non-ASCII character.
bool may_start_space(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == ' ' || (byte >= '\t' && byte <= '\r') || byte >= 0x80;
}

class LogScanner {
 public:
  explicit LogScanner(std::string_view text) : text_(text), patterns_(log_patterns()) {}

  Value run() {
    if (!text_.empty()) line_start(0);
    scan();
    close_block();
    if (coefficient_error_) throw ValueError(*coefficient_error_);
    return take_record();
  }

 private:
  bool at(std::size_t pos, std::string_view literal) const { return text_.substr(pos, literal.size()) == literal; }

  void scan() {
    std::size_t i = 0;
    const std::size_t n = text_.size();
#if defined(__SSE2__)
    // Sixteen positions at a time: a bit for every position where one of the
    // literal starts could stand, so the rare candidates are all that is
    // looked at one by one.
    const char* d = text_.data();
    const auto set = [](char c) { return _mm_set1_epi8(c); };
    const auto eq = [](__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); };
    const __m128i case_bit = set(0x20);
    while (i + 18 <= n) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 2));
      const __m128i line_starts =
          _mm_and_si128(eq(v0, set('\n')),
                        _mm_or_si128(_mm_or_si128(eq(v1, set('C')), eq(v1, set('U'))),
                                     _mm_or_si128(_mm_or_si128(eq(v1, set('h')), eq(v1, set('p'))), eq(v1, set('n')))));
      const __m128i nl_colon = _mm_and_si128(_mm_and_si128(eq(v0, set('N')), eq(v1, set('L'))), eq(v2, set(':')));
      const __m128i run_fun = _mm_and_si128(_mm_and_si128(eq(v1, set('u')), eq(v2, set('n'))),
                                            _mm_or_si128(eq(v0, set('R')), eq(v0, set('F'))));
      __m128i candidates = _mm_or_si128(_mm_or_si128(line_starts, nl_colon), run_fun);
      if (!has_nan_inf_) {
        const __m128i l0 = _mm_or_si128(v0, case_bit);
        const __m128i l1 = _mm_or_si128(v1, case_bit);
        const __m128i l2 = _mm_or_si128(v2, case_bit);
        const __m128i nan = _mm_and_si128(_mm_and_si128(eq(l0, set('n')), eq(l1, set('a'))), eq(l2, set('n')));
        const __m128i inf = _mm_and_si128(_mm_and_si128(eq(l0, set('i')), eq(l1, set('n'))), eq(l2, set('f')));
        candidates = _mm_or_si128(candidates, _mm_or_si128(nan, inf));
      }
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
      while (mask != 0) {
        examine(i + static_cast<std::size_t>(__builtin_ctz(mask)));
        mask &= mask - 1;
      }
      i += 16;
    }
#endif
    for (; i < n; ++i) examine(i);
  }

  // Tries at `pos` every pattern whose literal start stands there.
  void examine(std::size_t pos) {
    const char c = text_[pos];
    if (c == '\n') {
      if (pos + 1 < text_.size()) line_start(pos + 1);
      return;
    }
    if (c == 'N' && at(pos, "NL:")) coupling_mark(pos);
    if (c == 'R' && at(pos, kPrimalWords) && patterns_.primal.match(text_, pos, match_)) primal_run();
    if (c == 'F' && at(pos, kFunctionWord) && patterns_.converged_function.match(text_, pos, match_)) {
      ++n_cfd_converged_;
    }
    if (!has_nan_inf_ && pos + 3 <= text_.size()) {
      const char a = lower_ascii(c);
      const char b = lower_ascii(text_[pos + 1]);
      const char e = lower_ascii(text_[pos + 2]);
      // An ASCII letter, digit or underscore next to the word rules out a
      // boundary; anything else (a non-ASCII neighbour too) is left to the pattern.
      const bool bounded = (pos == 0 || !ascii_word_char(text_[pos - 1])) &&
                           (pos + 3 == text_.size() || !ascii_word_char(text_[pos + 3]));
      if (((a == 'n' && b == 'a' && e == 'n') || (a == 'i' && b == 'n' && e == 'f')) && bounded &&
          patterns_.nan_inf.match(text_, pos, match_)) {
        has_nan_inf_ = true;
      }
    }
  }

  void line_start(std::size_t pos) {
    const char c = text_[pos];
    if (c == 'C') {
      for (std::size_t k = 0; k < kCoefficients.size(); ++k) {
        if (at(pos, kCoefficients[k]) && at(pos + 2, ":") && patterns_.coefficient[k]->match(text_, pos, match_)) {
          // The second number counts when the optional name-and-number part matched.
          const auto second = match_.group(2);
          block_last_[k] = second ? *second : *match_.group(1);
        }
      }
      return;
    }
    for (std::size_t k = 0; k < kFields.size(); ++k) {
      const std::string_view field = kFields[k];
      if (c == field.front() && at(pos, field) && pos + field.size() < text_.size() &&
          may_start_space(text_[pos + field.size()]) && patterns_.init_res[k]->match(text_, pos, match_)) {
        init_res_[k].push_back(*match_.group(1));
        return;
      }
    }
  }

  void coupling_mark(std::size_t pos) {
    if (!nlbgs_converged_ && at(pos, kConvergedMarker)) nlbgs_converged_ = true;
    // The full pattern extends the cut pattern, so only a cut can be a
    // coupling iteration.
    if (!patterns_.cut.match(text_, pos, match_)) return;
    close_block();
    if (!patterns_.coupling.match(text_, pos, match_)) return;
    const std::string_view iter_text = *match_.group(1);
    const auto iter = read_whole_literal(iter_text);
    if (!iter) throw ValueError(fmt::format("the coupling iteration number '{}' is out of range", iter_text));
    nlbgs_iters_.emplace_back(Map{{"iter", Value(*iter)},
                                  {"abs_res", Value(number(*match_.group(2), "a coupling-iteration line"))},
                                  {"rel_res", Value(number(*match_.group(3), "a coupling-iteration line"))}});
  }

  void primal_run() {
    ++n_primal_runs_;
    // Only the residuals from the last primal-run line on are reported.
    for (auto& values : init_res_) values.clear();
  }

  // The block's last coefficient of each kind joins its list; a malformed
  // one is reported after every coupling line was read.
  void close_block() {
    for (std::size_t k = 0; k < kCoefficients.size(); ++k) {
      if (!block_last_[k]) continue;
      const auto value = read_float_literal(*block_last_[k]);
      if (value) {
        coefficients_[k].emplace_back(*value);
      } else if (!coefficient_error_) {
        coefficient_error_ = malformed(*block_last_[k], fmt::format("a {} line", kCoefficients[k]));
      }
      block_last_[k].reset();
    }
  }

  static std::string malformed(std::string_view text, std::string_view where) {
    return fmt::format("malformed number '{}' in {} of the coupled log", text, where);
  }

  static double number(std::string_view text, std::string_view where) {
    const auto value = read_float_literal(text);
    if (!value) throw ValueError(malformed(text, where));
    return *value;
  }

  // Moves the lists into the record: a log of many coupling lines makes
  // them big, and the scanner is done with them.
  Value take_record() {
    Map last_init_res;
    for (std::size_t k = 0; k < kFields.size(); ++k) {
      List values;
      values.reserve(init_res_[k].size());
      const std::string where = fmt::format("a {} initRes line", kFields[k]);
      for (const std::string_view text : init_res_[k]) values.emplace_back(number(text, where));
      last_init_res.set(std::string(kFields[k]), Value(std::move(values)));
    }
    Map out;
    out.set("has_nan_inf", Value(has_nan_inf_));
    out.set("n_nlbgs", Value(static_cast<std::int64_t>(nlbgs_iters_.size())));  // before the list moves
    out.set("nlbgs_converged", Value(nlbgs_converged_));
    out.set("nlbgs_iters", Value(std::move(nlbgs_iters_)));
    out.set("nlbgs_cd", Value(std::move(coefficients_[0])));
    out.set("nlbgs_cl", Value(std::move(coefficients_[1])));
    out.set("nlbgs_cm", Value(std::move(coefficients_[2])));
    out.set("n_primal_runs", Value(n_primal_runs_));
    out.set("n_cfd_converged", Value(n_cfd_converged_));
    out.set("last_init_res", Value(std::move(last_init_res)));
    return Value(std::move(out));
  }

  std::string_view text_;
  const LogPatterns& patterns_;
  PatternMatch match_;

  bool has_nan_inf_ = false;
  bool nlbgs_converged_ = false;
  List nlbgs_iters_;
  std::array<std::optional<std::string_view>, 3> block_last_;
  std::array<List, 3> coefficients_;
  std::optional<std::string> coefficient_error_;
  std::int64_t n_primal_runs_ = 0;
  std::int64_t n_cfd_converged_ = 0;
  // Number texts since the last primal-run line; read only at the end, so a
  // malformed residual of an earlier flow solution is no error.
  std::array<std::vector<std::string_view>, 6> init_res_;
};

}  // namespace

Value parse_aero_struct_text(std::string_view text) { return LogScanner(text).run(); }

Value parse_aero_struct_bytes(std::string bytes) {
  bytes.resize(normalize_log_text(bytes.data(), bytes.size()));
  return parse_aero_struct_text(bytes);
}

Value parse_aero_struct_file(const std::string& path) {
  const LogText text = read_log_text(path);
  return parse_aero_struct_text(text.view());
}

}  // namespace skyloft::wing
