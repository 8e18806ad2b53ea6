#pragma once

// The pages the gallery and the viewer servers show.

#include <filesystem>
#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::host {

std::string html_escaped(std::string_view text);

// A case-relative path as a URL path, each segment percent-encoded.
std::string url_path(std::string_view relative);

// The figure gallery: each figure as an image (or a line saying it was not
// produced), then the end of the plot log.
std::string gallery_page(std::string_view skill, std::string_view page, const List& figures,
                         const std::filesystem::path& case_dir, std::string_view plot_log);

// The viewer: the listed case files with links, sizes and what is missing.
std::string viewer_page(std::string_view skill, const List& files, const std::filesystem::path& case_dir);

}  // namespace skyloft::host
