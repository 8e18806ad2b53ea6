/*
 * Builds the mesh generator's command line. It starts with "python script_generate_mesh.py", then
 * gives each section list its option word followed by the words the host's quoted_values returns
 * for that input. Next comes one "-option=value" word per row of kOptionRows, which fixes both the
 * order of the words and how each value is converted. Rows that drop out yield null, and these are
 * filtered away before word_list checks that the rest are texts. join_words then joins the words
 * and a redirect is appended that starts log_mesh.txt afresh.
 */
#include "wing_generate_cfd_mesh/mesh_command.hpp"

#include <fmt/format.h>
#include <string_view>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"

namespace skyloft::wing {
namespace {

// Each list input follows its option word ("-chords") as the words the
// host's quoted_values makes of it.
constexpr std::string_view kListInputs[] = {"airfoil_profiles", "chords", "spans", "sweeps", "dihedrals", "twists"};

// SurfaceCells and Layers take the resolved counts passed to mesh_command, not a skill value, and
// their rows leave name empty.
enum class Source { SurfaceCells, Layers, Input, Setting };

// AsIs goes through command_text and so is shell-quoted; Floating and Whole are written as bare
// numeric text.
enum class Conversion {
  AsIs,
  Floating,
  Whole,
  FloatingUnlessNull,  // a null setting drops the whole word
};

// name is the input or setting key, and it is also used to label conversion failures.
struct OptionRow {
  std::string_view option;
  Source source;
  std::string_view name;
  Conversion conversion;
};

// One word each, the option directly followed by the value's text.
constexpr OptionRow kOptionRows[] = {
    {"-surf_mesh_cells=", Source::SurfaceCells, "", Conversion::AsIs},
    {"-blunt_te=", Source::Setting, "blunt_te", Conversion::Floating},
    {"-trailing_edge_shape=", Source::Setting, "trailing_edge_shape", Conversion::AsIs},
    {"-tip_cluster=", Source::Setting, "tip_cluster", Conversion::Floating},
    {"-le_cluster=", Source::Setting, "le_cluster", Conversion::Floating},
    {"-te_cluster=", Source::Setting, "te_cluster", Conversion::Floating},
    {"-farfield_scale=", Source::Setting, "farfield_scale", Conversion::Floating},
    {"-n_layers=", Source::Layers, "", Conversion::AsIs},
    {"-d0=", Source::Setting, "d0", Conversion::Floating},
    {"-y_plus=", Source::Input, "y_plus", Conversion::Floating},
    {"-mach_number=", Source::Input, "mach_number", Conversion::Floating},
    {"-reynolds_number=", Source::Input, "reynolds_number", Conversion::Floating},
    {"-hyperbolic_sweeps=", Source::Setting, "hyperbolic_sweeps", Conversion::Whole},
    {"-neighbor_rings=", Source::Setting, "neighbor_rings", Conversion::Whole},
    {"-diffuse_start=", Source::Setting, "diffuse_start", Conversion::FloatingUnlessNull},
    {"-sym_axis=", Source::Setting, "sym_axis", Conversion::AsIs},
    {"-sym_decay=", Source::Setting, "sym_decay", Conversion::Floating},
};

// The word of one option row, or null when the row drops out.
Value option_word(const WingSkill& skill, const OptionRow& row, std::int64_t surf_mesh_cells, std::int64_t n_layers) {
  // value starts null and label empty. The size sources keep the empty label, but they are only
  // paired with AsIs, which never converts.
  Value value;
  std::string label;
  switch (row.source) {
    case Source::SurfaceCells: value = Value(surf_mesh_cells); break;
    case Source::Layers: value = Value(n_layers); break;
    case Source::Input:
      value = input_value(skill, row.name);
      label = input_label(row.name);
      break;
    case Source::Setting:
      value = adv_value(skill, row.name);
      label = adv_label(row.name);
      break;
  }
  std::string text;
  switch (row.conversion) {
    case Conversion::AsIs: text = command_text(value); break;
    // Whole truncates a float toward zero, so 3.7 gives "-hyperbolic_sweeps=3".
    case Conversion::Whole: text = whole_text(to_whole(value, label)); break;
    case Conversion::FloatingUnlessNull:
      // Only this conversion tolerates null, and a null here drops the word. A null under plain
      // Floating fails in to_floating with a ConversionError.
      if (value.is_null()) return Value();
      [[fallthrough]];
    // An int setting is widened first, so tip_cluster 2 is written with floating_text of 2.0.
    case Conversion::Floating: text = floating_text(to_floating(value, label)); break;
  }
  // No blank separates the option and the text, so each row forms exactly one word.
  return Value(std::string(row.option) + text);
}

}  // namespace

std::string mesh_command(const WingSkill& skill, std::int64_t surf_mesh_cells, std::int64_t n_layers) {
  List words{Value("python"), Value("script_generate_mesh.py")};
  for (const std::string_view input : kListInputs) {
    words.emplace_back(fmt::format("-{}", input));
    // quoted_values is called with a one-element argument list. A missing input raises a KeyError
    // here, and the returned words are appended without further quoting.
    const Value list_words = call_host(skill.host_functions().quoted_values, List{input_value(skill, input)});
    // The list check is needed before as_list; the message matches word_list's.
    if (!list_words.is_list()) {
      throw TypeError(fmt::format("quoted_values returned {}, not a sequence of words", list_words.kind_name()));
    }
    for (const Value& word : list_words.as_list()) words.push_back(word);
  }
  // Rows run after all the list inputs, so a failure in a list input is reported before any row
  // failure.
  for (const OptionRow& row : kOptionRows) words.push_back(option_word(skill, row, surf_mesh_cells, n_layers));

  // Null words drop out; every other word must be a text by now.
  List present;
  for (Value& word : words) {
    if (!word.is_null()) present.push_back(std::move(word));
  }
  // word_list raises a TypeError if quoted_values returned a word that is not a text.
  return join_words(word_list(Value(std::move(present)))) + log_fresh("log_mesh.txt");
}

}  // namespace skyloft::wing
