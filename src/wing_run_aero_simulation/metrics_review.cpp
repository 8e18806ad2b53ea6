/*
 * Grades a solver skill's analysis results. review_metrics checks the metrics file and the figures
 * in a fixed order and returns a fail record at the first gap; then it reads each bound setting,
 * runs every check of the items against the metrics object with one shared ThresholdGrading, and
 * records the status, reported values, thresholds, figures and viewer addresses. The check
 * builders return closures holding their sentences and settings; each reads the metrics map, looks
 * its bounds up by setting name in ReviewBounds and reports to the grading.
 */
#include "wing_run_aero_simulation/metrics_review.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft/utf8.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/viewer_calls.hpp"
#include "wing_run_aero_simulation/figure_discovery.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kPhase = "review_analyze";

// Raises a TypeError naming the file; a JSON array or number cannot be graded.
const Map& metrics_object(const Value& document, std::string_view file) {
  if (!document.is_map()) {
    throw TypeError(fmt::format("{} must hold a JSON object, not {}", file, document.kind_name()));
  }
  return document.as_map();
}

// Figure identifiers in code-point order; repeated ones collapse.
using FigureSet = std::set<std::string, CodePointOrder>;

// Identifiers that must be found: the fixed figures and one pressure-profile
// figure per suffix.
FigureSet required_figures(const WingSkill& skill, const MetricsReviewItems& items, std::string_view case_name) {
  FigureSet required;
  // Fixed figures are inserted first, but the set orders all identifiers by code point.
  for (const std::string_view figure : items.fixed_figures) required.insert(figure_identifier(case_name, figure));
  // The host gives the suffixes for the pressure_profile_fractions setting; a result that is not a
  // list raises in expected_pressure_profile_figures, and repeated suffixes collapse in the set.
  const Value suffixes = call_host(skill.host_functions().pressure_profile_plot_suffixes,
                                   List{adv_value(skill, "pressure_profile_fractions")});
  for (const Value& expected : expected_pressure_profile_figures(case_name, suffixes)) {
    required.insert(expected.as_text());
  }
  return required;
}

List missing_figures(const FigureSet& required, const List& plots) {
  List missing;
  // Walks the required set, so the missing list comes out in code-point order; every plot entry
  // must be text.
  for (const std::string& identifier : required) {
    const bool found =
        std::any_of(plots.begin(), plots.end(), [&](const Value& plot) { return plot.as_text() == identifier; });
    if (!found) missing.emplace_back(identifier);
  }
  return missing;
}

}  // namespace

MetricsCheck nan_inf_check(std::string_view run_log) {
  // The sentence is formatted once, when the check is built, e.g. run.log gives "NaN or Inf was
  // detected in run.log."
  return [sentence = fmt::format("NaN or Inf was detected in {}.", run_log)](const Map& metrics, const ReviewBounds&,
                                                                              ThresholdGrading& grading) {
    if (metrics.at("has_nan_inf").is_set()) grading.fail(sentence);
  };
}

double graded_number(const Value& value, std::string_view what) {
  // Truth values pass so that true grades as 1 and false as 0; null is rejected here, so callers
  // skip null before calling.
  if (!value.is_number() && !value.is_bool()) {
    throw TypeError(fmt::format("{} cannot be compared with a bound: it holds {}", what, value.kind_name()));
  }
  return value.numeric();
}

Value weakest_value(const Map& metrics, std::string_view key) {
  const Value& values = metrics.at(key);
  if (!values.is_map()) throw TypeError(fmt::format("{} must be an object, not {}", key, values.kind_name()));
  std::optional<double> weakest;
  // With values {a: 0.9, b: null, c: 0.7} the null is skipped and 0.7 is returned.
  for (const auto& [name, value] : values.as_map()) {
    if (value.is_null()) continue;
    const double number = graded_number(value, fmt::format("{}['{}']", key, name));
    if (!weakest || number < *weakest) weakest = number;
  }
  return weakest ? Value(*weakest) : Value();
}

MetricsCheck bounded_metric_check(BoundedMetric metric) {
  return [metric = std::move(metric)](const Map& metrics, const ReviewBounds& bounds, ThresholdGrading& grading) {
    // Without a read function the metric key must be present, or at raises.
    const Value value = metric.read ? metric.read(metrics) : metrics.at(metric.metric);
    // Both bounds are looked up before the null test, so an unlisted setting raises even for a
    // null value.
    const double pass_bound = bounds[metric.pass_setting];
    const double fail_bound = bounds[metric.warning_setting];
    if (value.is_null()) {
      if (metric.when_null == BoundedMetric::WhenNull::Fail) grading.fail(metric.sentence(fail_bound));
      return;
    }
    const double number = graded_number(value, metric.metric);
    if (metric.direction == BoundedMetric::Direction::Lower) {
      grading.lower_bounded(number, pass_bound, fail_bound, metric.sentence, metric.sentence);
    } else {
      grading.upper_bounded(number, pass_bound, fail_bound, metric.sentence, metric.sentence);
    }
  };
}

ThresholdGrading::Sentence bound_sentence(std::string_view before, std::string_view after) {
  // before and after are views kept inside the sentence, so they must name texts that outlive it.
  return [before, after](double bound) { return fmt::format("{}{}{}", before, bound_text(bound), after); };
}

std::function<Value(const Map& metrics)> optional_metric(std::string_view key) {
  // The key view is kept in the closure, so it must name a text that lives as long as the check.
  return [key](const Map& metrics) {
    const Value* value = metrics.find(key);
    return value == nullptr ? Value() : *value;
  };
}

MetricsCheck oscillation_check(std::string_view metric, std::string_view subject, std::string_view pass_setting,
                               std::string_view warning_setting, std::function<Value(const Map& metrics)> read) {
  return [=](const Map& metrics, const ReviewBounds& bounds, ThresholdGrading& grading) {
    // Null, stored or produced by read for an absent key, skips the check with no finding.
    const Value value = read ? read(metrics) : metrics.at(metric);
    if (value.is_null()) return;
    const double number = graded_number(value, metric);
    const std::string measured = measured_text(value);
    // The sentences capture measured and subject by reference, so they are valid only while this
    // check runs.
    const auto sentence = [&](std::string_view level) {
      return [&, level](double bound) {
        return fmt::format("{} exceeds the {} threshold ({} > {}).", subject, level, measured, bound_text(bound));
      };
    };
    // The fail-level sentence quotes the fail threshold and the warning-level one the pass
    // threshold; e.g. a value 0.02 against bounds 0.01 and 0.05 crosses only the pass bound and
    // warns with "... pass threshold (0.02 > 0.01)."
    grading.upper_bounded(number, bounds[pass_setting], bounds[warning_setting], sentence("fail"), sentence("pass"));
  };
}

Value entry_count(const Value& value, std::string_view what) {
  // Numbers, truth values and null raise a TypeError naming `what`.
  switch (value.kind()) {
    case Kind::List:
    case Kind::Map:
    case Kind::Text: return Value(value.length());
    default: throw TypeError(fmt::format("{} has no length: it holds {}", what, value.kind_name()));
  }
}

ReportedValue::ReportedValue(std::string_view record_key, std::function<Value(const Map& metrics)> read_value)
    : key(record_key), read(std::move(read_value)) {
  // With no read given, the record key is also the metric key, read with at, so an absent metric
  // raises when the record is filled; the captured view must outlive the reader.
  if (!read) read = [record_key](const Map& metrics) { return metrics.at(record_key); };
}

// Duplicates are kept, and the lookup below returns the first one added.
void ReviewBounds::add(std::string_view setting, double bound) { bounds_.emplace_back(std::string(setting), bound); }

double ReviewBounds::operator[](std::string_view setting) const {
  for (const auto& [name, bound] : bounds_) {
    if (name == setting) return bound;
  }
  throw KeyError(fmt::format("no review bound '{}'", setting));
}

Value review_metrics(WingSkill& skill, const MetricsReviewItems& items) {
  const std::string metrics_path = join_path(skill.case_dir, items.metrics_file);
  // A missing path, or one that is a folder, fails the review instead of raising.
  if (!is_regular_file(metrics_path)) {
    return Value(
        fail_record(kPhase, skill, fmt::format("{} was not found after the analyze phase.", items.metrics_file)));
  }
  // Read with lossy UTF-8 decoding, unlike the strict read of prepared coefficients, and parsed
  // before any figure is looked at.
  const Value document = read_json_file(metrics_path, Utf8Mode::Lossy, LoneSurrogates::Keep);

  // No figures at all fails before the host is asked for suffixes, naming the kind word and the
  // metrics file.
  const List plots = discover_figures(skill.case_dir);
  if (plots.empty()) {
    return Value(fail_record(kPhase, skill,
                             fmt::format("The analyze phase did not produce any {} convergence or flow-field figures. "
                                         "Check {} for details.",
                                         items.kind_word, items.metrics_file)));
  }

  // Only now is the host asked for the pressure-profile suffixes.
  const List missing = missing_figures(required_figures(skill, items, case_folder_name(skill.case_dir)), plots);
  if (!missing.empty()) {
    Map record = fail_record(kPhase, skill,
                             fmt::format("The analyze phase is missing required {} plots: {}", items.kind_word,
                                         list_notation(Value(missing))));
    // The fail record also lists every figure found, so the gaps can be compared against it.
    record.set("plots", Value(plots));
    return Value(std::move(record));
  }

  ReviewBounds bounds;
  Map review_thresholds;
  // Bounds are read from the advanced settings in items order, only after the figure checks; a
  // setting that cannot be read stops the review here.
  for (const BoundItem& item : items.bounds) {
    const double bound = adv_floating(skill, item.setting);
    bounds.add(item.setting, bound);
    review_thresholds.set(std::string(item.report_key), Value(bound));
  }

  // The document's members are first read here, so a valid document of the
  // wrong shape is an error only on the road that grades it.
  const Map& metrics = metrics_object(document, items.metrics_file);
  ThresholdGrading grading;
  // Checks run in items order on one grading, so their findings accumulate; a missing metric key
  // raises and no record is returned.
  for (const MetricsCheck& check : items.checks) check(metrics, bounds, grading);

  Map record = review_record(kPhase, skill, Value(grading.status()));
  // Each reported value is read at this point; the default reader raises on an absent key.
  for (const ReportedValue& reported : items.reported_values) {
    record.set(std::string(reported.key), reported.read(metrics));
  }
  record.set("review_thresholds", Value(std::move(review_thresholds)));
  // Viewer addresses are queried for the items' gallery page and stored with the found figures.
  put_figures_and_addresses(record, plots, query_viewers(skill, std::string(items.gallery_page)));
  // A note is set only when some check left one.
  if (grading.has_note()) record.set("note", Value(grading.note()));
  return Value(std::move(record));
}

}  // namespace skyloft::wing
