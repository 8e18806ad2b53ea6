// Shell words on any text: a word is the text itself when it is made of safe
// characters only, else one single-quoted word; and /bin/sh reads the word
// back as the original text (checked on a sample of the inputs, since each
// check starts a shell).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "skyloft/shell_quote.hpp"

extern char** environ;

namespace {

// What `printf '%s' WORD` prints in /bin/sh.
std::string shell_reads(const std::string& word) {
  int out[2];
  FUZZ_CHECK(pipe(out) == 0, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string script = "printf '%s' " + word;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  FUZZ_CHECK(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) == 0, "spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // libFuzzer's timer signal can interrupt both waits; closing the pipe
  // early would kill the shell with SIGPIPE.
  std::string printed;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) {
      printed.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  FUZZ_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "shell failed on: %s", script.c_str());
  return printed;
}

bool safe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string word = skyloft::shell_word(text);
  bool all_safe = !text.empty();
  for (const char c : text) all_safe = all_safe && safe(c);
  if (all_safe) {
    FUZZ_CHECK(word == text, "safe text changed");
  } else {
    FUZZ_CHECK(word.size() >= 2 && word.front() == '\'' && word.back() == '\'', "not quoted");
  }
  // An argument cannot hold a NUL byte; a sample of the rest goes through
  // the shell.
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  if (text.find('\0') == std::string::npos && hash % 8 == 0) {
    const std::string printed = shell_reads(word);
    FUZZ_CHECK(printed == text, "the shell read %s back as something else", word.c_str());
  }
  return 0;
}
