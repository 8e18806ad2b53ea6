#pragma once

// Waking the poll of a background run as soon as the run has visibly
// ended: its completion marker appears in the case directory, or its chain
// records an exit status.  Where the file system cannot be watched the wait
// simply lasts its whole time.

#include <chrono>
#include <filesystem>
#include <string>

namespace skyloft::cli {

class ChainEndWatch {
 public:
  ChainEndWatch(const std::filesystem::path& case_dir, const std::string& skill);
  ~ChainEndWatch();
  ChainEndWatch(const ChainEndWatch&) = delete;
  ChainEndWatch& operator=(const ChainEndWatch&) = delete;

  // Waits up to `limit`; returns early (true) when the marker or the chain's
  // status file appeared since the watch began or the last wait returned.
  bool wait(std::chrono::duration<double> limit);

 private:
  bool ending_event_pending();

  int fd_ = -1;
  int case_watch_ = -1;
  int state_watch_ = -1;
  std::string status_name_;
};

}  // namespace skyloft::cli
