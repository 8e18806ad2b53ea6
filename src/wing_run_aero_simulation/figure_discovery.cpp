#include "wing_run_aero_simulation/figure_discovery.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

#include "skyloft/errors.hpp"
#include "skyloft/utf8.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"

namespace skyloft::wing {
namespace {

constexpr std::array<std::string_view, 5> kImageExtensions = {".png", ".jpg", ".jpeg", ".svg", ".webp"};

// The text from the last "." to the end, unless only dots stand before that
// point: leading dots belong to the name (".png" has no extension,
// ".hidden.png" has ".png").
std::string extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view stem = name.substr(0, dot);
  if (stem.find_first_not_of('.') == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

bool is_image_name(std::string_view name) {
  std::string extension = extension_of(name);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
}

std::vector<std::string> entry_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::filesystem::directory_iterator end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  if (ec) throw FileError(fmt::format("cannot list {}: {}", folder, ec.message()));
  return names;
}

}  // namespace

std::string pressure_profile_figure_name(const Value& suffix) {
  return "wing_pressure_profile_" + plain_text(suffix) + ".png";
}

List discover_figures(const std::string& case_dir) {
  const std::string folder = join_path(case_dir, kPlotsFolder);
  if (!is_directory(folder)) return {};

  // Every candidate shares the folder prefix, so sorting the names sorts the
  // paths.  A name can hold bytes that are not UTF-8, which the record shows
  // as \udcNN, so the order is that of the characters, not of the bytes.
  std::vector<std::string> images;
  for (const std::string& name : entry_names(folder)) {
    if (is_regular_file(join_path(folder, name)) && is_image_name(name)) images.push_back(name);
  }
  std::sort(images.begin(), images.end(), CodePointOrder());

  const std::string case_name = case_folder_name(case_dir);
  List identifiers;
  for (const std::string& name : images) {
    // The folder may change while it is read; report only what is still there.
    if (!is_regular_file(join_path(folder, name))) continue;
    identifiers.emplace_back(figure_identifier(case_name, name));
  }
  return identifiers;
}

List expected_pressure_profile_figures(std::string_view case_name, const Value& suffixes) {
  if (!suffixes.is_list()) {
    throw TypeError(fmt::format("pressure_profile_plot_suffixes returned {}, not a sequence", suffixes.kind_name()));
  }
  List identifiers;
  for (const Value& suffix : suffixes.as_list()) {
    identifiers.emplace_back(figure_identifier(case_name, pressure_profile_figure_name(suffix)));
  }
  return identifiers;
}

}  // namespace skyloft::wing
