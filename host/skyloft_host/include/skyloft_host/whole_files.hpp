#pragma once

// Files that appear whole or not at all, whatever stops their writing (a
// full disk above all): the text goes to a temporary file in the same
// folder, which then takes the file's name in one step and is removed when
// anything fails.  Errors name the file the caller asked for, never the
// temporary one.

#include <filesystem>
#include <string_view>

namespace skyloft::host {

// Writes `text` as the file, replacing what was there.
void write_file_whole(const std::filesystem::path& path, std::string_view text);

// Copies `from` to `to` with `from`'s permissions.  Unless `replace` is set,
// a file that appears at `to` meanwhile is kept (and false returned): the
// copy is then safe to race.
bool copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

// Appends one line (a newline is added) to a log that several processes
// append to: the line lands whole or, when the disk cannot take it, not at
// all, and after a line that an earlier failure cut short it starts on a
// line of its own.
void append_line_whole(const std::filesystem::path& path, std::string_view line);

}  // namespace skyloft::host
