/*
 * Builds the self-contained HTML pages that the servers show. page_head gives each page the same
 * doctype, inline style and heading; gallery_page adds an image or a missing note per figure and
 * the tail of a plot log, and viewer_page lists case files with their sizes. Text in the markup
 * passes through html_escaped, and link targets pass through url_path first.
 */
#include "skyloft_host/site_pages.hpp"

#include <fmt/format.h>
#include <fstream>
#include <iterator>

#include "skyloft/utf8.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// The end of a long log is what explains a failure.
constexpr std::uintmax_t kLogTail = 64 * 1024;

// A non-text entry stands in by its kind name, so the page names it instead of failing, and that
// name is then looked up as a file like any other.
std::string text_of(const Value& item) { return item.is_text() ? item.as_text() : std::string(item.kind_name()); }

std::string log_tail(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uintmax_t>(in.tellg());
  // Only the last 64 KiB are read: a 100000-byte log starts at 100000 - 65536 = 34464, and a
  // smaller one starts at 0.
  const auto start = size > kLogTail ? size - kLogTail : 0;
  in.seekg(static_cast<std::streamoff>(start));
  // The cut can fall inside a multibyte character, so invalid UTF-8 is dropped before the text
  // reaches the page.
  return drop_invalid_utf8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::string page_head(std::string_view title) {
  // The doubled braces are fmt's escape for literal CSS braces, and argument 0 fills both the
  // title and the heading.
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>{0}</title>\n<style>\n"
      "body {{ font-family: sans-serif; margin: 1.5em; }}\n"
      "figure {{ display: inline-block; margin: 0.5em; vertical-align: top; }}\n"
      "img {{ max-width: 640px; border: 1px solid #ccc; }}\n"
      "pre {{ background: #f4f4f4; padding: 0.8em; overflow-x: auto; }}\n"
      ".missing {{ color: #a00; }}\n</style>\n</head>\n<body>\n<h1>{0}</h1>\n",
      html_escaped(title));
}

}  // namespace

// Both kinds of quote are escaped, so the result fits inside attribute values as well as element
// text.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string url_path(std::string_view relative) {
  std::string out;
  for (const char c : relative) {
    const auto u = static_cast<unsigned char>(c);
    // Letters, digits, '/', '.', '_', '-' and '~' pass through, and every other byte becomes %XX:
    // a space gives %20, and the two UTF-8 bytes of é give %C3%A9.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
        c == '_' || c == '-' || c == '~') {
      out += c;
    } else {
      out += fmt::format("%{:02X}", u);
    }
  }
  return out;
}

std::string gallery_page(std::string_view skill, std::string_view page, const List& figures, const fs::path& case_dir,
                         std::string_view plot_log) {
  std::string html = page_head(fmt::format("{} - {}", skill, page));
  html += fmt::format("<p>Case directory: <code>{}</code></p>\n", html_escaped(case_dir.string()));
  html += "<h2>Figures</h2>\n";
  for (const Value& item : figures) {
    const std::string figure = text_of(item);
    std::error_code ec;
    // A check that fails with an error counts as missing, just like a path that is not a regular
    // file.
    if (fs::is_regular_file(case_dir / figure, ec)) {
      html += fmt::format("<figure><img src=\"{0}\" alt=\"{1}\"><figcaption>{1}</figcaption></figure>\n",
                          html_escaped(url_path(figure)), html_escaped(figure));
    } else {
      html += fmt::format("<p class=\"missing\">{} was not produced.</p>\n", html_escaped(figure));
    }
  }
  if (!plot_log.empty()) {
    html += fmt::format("<h2>Plot log <a href=\"{}\">{}</a></h2>\n<pre>{}</pre>\n", html_escaped(url_path(plot_log)),
                        html_escaped(plot_log), html_escaped(log_tail(case_dir / plot_log)));
  }
  html += "</body>\n</html>\n";
  return html;
}

std::string viewer_page(std::string_view skill, const List& files, const fs::path& case_dir) {
  std::string html = page_head(fmt::format("{} - case files", skill));
  html += fmt::format("<p>Case directory: <code>{}</code></p>\n<ul>\n", html_escaped(case_dir.string()));
  for (const Value& item : files) {
    const std::string file = text_of(item);
    std::error_code ec;
    if (fs::is_directory(case_dir / file, ec)) {
      html += fmt::format("<li>{} (folder)</li>\n", html_escaped(file));
    } else if (const auto size = fs::file_size(case_dir / file, ec); !ec) {
      html += fmt::format("<li><a href=\"{}\">{}</a> ({} bytes)</li>\n", html_escaped(url_path(file)),
                          html_escaped(file), size);
    } else {
      html += fmt::format("<li class=\"missing\">{} is missing</li>\n", html_escaped(file));
    }
  }
  html += "</ul>\n</body>\n</html>\n";
  return html;
}

}  // namespace skyloft::host
