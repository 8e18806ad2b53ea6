#pragma once

// Bringing the asset package's scripts into a case directory, whose command
// lines name them by bare file name.

#include <filesystem>
#include <vector>

namespace skyloft::host {

// Copies what the asset folder holds (its files and folders, recursively;
// hidden entries and __pycache__ left out) into the case directory, creating
// it when missing.  Each file appears whole or not at all.  A file the case
// directory already has is never replaced, unless it is a copy cut short
// (the asset's beginning and no more).  Returns the case-relative paths
// copied.
std::vector<std::filesystem::path> copy_assets(const std::filesystem::path& assets,
                                               const std::filesystem::path& case_dir);

}  // namespace skyloft::host
