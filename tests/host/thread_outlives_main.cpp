// A process whose main thread ends first: main returns through
// pthread_exit while a second thread runs on until the file named by the
// first argument appears (or a minute passes), then the process ends.

#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char* release_file = nullptr;

void* wait_for_release(void*) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code ec;
  while (!std::filesystem::exists(release_file, ec) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  release_file = argv[1];
  pthread_t waiter;
  if (pthread_create(&waiter, nullptr, wait_for_release, nullptr) != 0) return 1;
  pthread_exit(nullptr);
}
