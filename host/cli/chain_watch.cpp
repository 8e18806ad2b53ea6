/*
 * Wakes a background-run poll early using Linux inotify. The constructor watches the case
 * directory for the completion marker and the state directory for the chain's status file.
 * ending_event_pending drains the non-blocking descriptor, and wait alternates draining with poll
 * until an ending event arrives or the deadline passes. If inotify fails or both watches fail,
 * wait sleeps the full limit and returns false.
 */
#include "chain_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "skyloft_host/case_state.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {
namespace {

constexpr std::string_view kMarker = "run_finished.pid";
// Creating, moving in and closing after a write all count, so a file written in place and a file
// renamed into place both wake the wait.
constexpr std::uint32_t kAppearing = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE;

}  // namespace

ChainEndWatch::ChainEndWatch(const fs::path& case_dir, const std::string& skill)
    : status_name_(host::chain_files(case_dir, skill).status.filename().string()) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // On failure fd_ stays negative, and wait falls back to plain sleeping.
  if (fd_ < 0) return;
  case_watch_ = ::inotify_add_watch(fd_, case_dir.c_str(), kAppearing);
  state_watch_ = ::inotify_add_watch(fd_, host::state_dir(case_dir).c_str(), kAppearing);
}

ChainEndWatch::~ChainEndWatch() {
  if (fd_ >= 0) ::close(fd_);
}

// Drains the queued events; whether one of them names the marker or the
// status file.
bool ChainEndWatch::ending_event_pending() {
  alignas(inotify_event) char buffer[8192];
  bool ending = false;
  while (true) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    // An empty non-blocking queue makes read fail, which ends the drain. Any ending already seen
    // is still reported.
    if (got <= 0) return ending;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
      if ((event->wd == case_watch_ && name == kMarker) || (event->wd == state_watch_ && name == status_name_) ||
          (event->mask & IN_Q_OVERFLOW) != 0) {
        ending = true;
      }
      // Each record is the fixed header followed by len name bytes, including padding.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool ChainEndWatch::wait(std::chrono::duration<double> limit) {
  using clock = std::chrono::steady_clock;
  // A single working watch is enough to wait on events.
  if (fd_ < 0 || (case_watch_ < 0 && state_watch_ < 0)) {
    std::this_thread::sleep_for(limit);
    return false;
  }
  const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(limit);
  while (true) {
    if (ending_event_pending()) return true;
    // Rounding up means 0.4 ms left still gives a 1 ms poll. left reaches 0 only once the deadline
    // has passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd_, POLLIN, 0};
    // The timeout is capped at 60 s so it fits an int. A 90 s limit polls about 60 s, loops, then
    // polls about 30 s.
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    // EINTR just loops. Any other poll error sleeps out the rest of the limit.
    if (ready < 0 && errno != EINTR) {
      std::this_thread::sleep_until(deadline);
      return false;
    }
  }
}

}  // namespace skyloft::cli
