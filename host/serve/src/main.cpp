// skyloft-serve: the gallery/viewer HTTP server that the host starts in the
// background, a program of its own so that the `skyloft` command loads no
// HTTP library.
//
//   skyloft-serve --port N --root CASE_DIR --pages PAGES_DIR [--index PAGE]
//
// Logs each request on standard output; exit status 1 when it cannot listen,
// 2 on a bad command line.

#include <CLI/CLI.hpp>
#include <iostream>

#include "skyloft_serve/http_server.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Serve a case directory's pages on 127.0.0.1 (started by the skyloft host)."};
  skyloft::host::ServeOptions options;
  std::string root;
  std::string pages;
  app.add_option("--port", options.port, "Port on 127.0.0.1")->required()->check(CLI::Range(1, 65535));
  app.add_option("--root", root, "Case directory whose files are served")->required();
  app.add_option("--pages", pages, "Folder of the generated pages, served by name")->required();
  app.add_option("--index", options.index, "Page served for /");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << "UsageError: " << error.what() << " (see skyloft-serve --help)" << std::endl;
    return 2;
  }
  options.root = root;
  options.pages = pages;
  return skyloft::host::serve_http(options, std::cout);
}
