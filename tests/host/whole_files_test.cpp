// What the host writes appears whole or not at all when the disk fills up:
// on a small tmpfs where this machine lets the tests mount one, and through
// a file-size limit (writes past it fail as on a full disk) everywhere.

#include "skyloft_host/whole_files.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_test_support.hpp"
#include "skyloft/errors.hpp"
#include "skyloft_host/case_assets.hpp"
#include "skyloft_host/case_state.hpp"
#include "temp_case_dir.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

using testing::TempCaseDir;

// Runs the call and returns the FileError message; other exceptions pass through, and a call that
// throws nothing yields a marker that none of the expected messages contains.
std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "(no FileError)";
}

// A 64 KiB tmpfs, nearly filled, so that the next few KiB find no room.
class FullDisk : public ::testing::Test {
 protected:
  // Mounts the tmpfs, skips when it cannot, then writes the files a test keeps and only then fills
  // the disk, so only later writes lack room.
  void SetUp() override {
    mount_point = dir.path() / "disk";
    disk = std::make_unique<testing::SmallTmpfs>(mount_point, "64k");
    // GTEST_SKIP returns from SetUp and the test body is not run.
    if (!disk->mounted()) GTEST_SKIP() << disk->why_not();
    fs::create_directories(mount_point / ".skyloft");
    dir.write("disk/.skyloft/commands.jsonl", "{\"first\": 1}\n");
    dir.write("disk/kept.json", "{\"kept\": true}\n");
    testing::fill_disk(mount_point / "filler");
  }
  // Unmounts in TearDown, before the fixture's members, among them the temporary directory holding
  // the mount point, are destroyed.
  void TearDown() override { disk.reset(); }

  // Removing the filler frees the space, so the same write that failed must now succeed.
  void make_room() { fs::remove(mount_point / "filler"); }

  TempCaseDir dir;
  fs::path mount_point;
  std::unique_ptr<testing::SmallTmpfs> disk;
};

TEST_F(FullDisk, AFileIsWrittenWholeOrNotAtAll) {
  const fs::path kept = mount_point / "kept.json";
  // 20000 bytes do not fit; the message must name the target and not its temporary, the old
  // content must remain and no temporary may be left.
  const std::string message = message_of([&] { write_file_whole(kept, std::string(20000, 'y')); });
  EXPECT_NE(message.find("cannot write " + kept.string() + ": No space left on device"), std::string::npos) << message;
  EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
  EXPECT_EQ(testing::read_file(kept.string()), "{\"kept\": true}\n");
  EXPECT_EQ(testing::temporary_files(mount_point), std::vector<std::string>{});
  make_room();
  write_file_whole(kept, std::string(20000, 'y'));
  EXPECT_EQ(fs::file_size(kept), 20000u);
}

TEST_F(FullDisk, AnAuditLineIsAppendedWholeOrNotAtAll) {
  const fs::path log = mount_point / ".skyloft" / "commands.jsonl";
  // About 20 KB in one line, more than the disk has left; after the failure the log must hold only
  // its first line.
  const std::string line = "{\"commands\": [\"" + std::string(20000, 'z') + "\"]}";
  const std::string message = message_of([&] { append_line_whole(log, line); });
  EXPECT_NE(message.find("cannot write " + log.string()), std::string::npos) << message;
  EXPECT_EQ(testing::read_file(log.string()), "{\"first\": 1}\n");
  make_room();
  append_line_whole(log, line);
  EXPECT_EQ(testing::read_file(log.string()), "{\"first\": 1}\n" + line + "\n");
}

// The 30000-byte helpers script cannot fit, while the small one may; each copy must be either
// absent or identical to its asset.
TEST_F(FullDisk, AnAssetCopyNeverLeavesATruncatedScript) {
  TempCaseDir assets;
  assets.write("script_workflow_helpers.py", "# helpers\n" + std::string(30000, '#') + "\n");
  assets.write("standin_common.py", "# small\n");
  const fs::path case_dir = mount_point / "case";
  // The case directory does not exist yet on the full disk; the later copy after make_room shows
  // that copy_assets makes it.
  const std::string message = message_of([&] { copy_assets(assets.path(), case_dir); });
  EXPECT_NE(message.find("cannot write " + case_dir.string() + "/"), std::string::npos) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  for (const char* name : {"script_workflow_helpers.py", "standin_common.py"}) {
    // Absent or whole; a cut-off script would fail every later run.
    if (fs::exists(case_dir / name)) {
      EXPECT_EQ(testing::read_file((case_dir / name).string()), testing::read_file((assets.path() / name).string()));
    }
  }
  EXPECT_EQ(testing::temporary_files(mount_point), std::vector<std::string>{});
  make_room();
  copy_assets(assets.path(), case_dir);
  for (const char* name : {"script_workflow_helpers.py", "standin_common.py"}) {
    EXPECT_EQ(testing::read_file((case_dir / name).string()), testing::read_file((assets.path() / name).string()));
  }
}

// Writes past the limit fail with EFBIG, as writes to a full disk fail.
class FileSizeLimit {
 public:
  // Ignores SIGXFSZ, because by default a write past RLIMIT_FSIZE kills the process with that
  // signal; ignored, the write fails with EFBIG instead. Only the soft limit is lowered, so the
  // saved value can be put back.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and the signal handler, so the limit holds only for the lifetime of this
  // object.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  // Copies are deleted so that the restore runs once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

TEST(WholeFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const TempCaseDir dir;
  dir.write(".skyloft/inputs/test-skill.json", "{\"old\": 1}\n");
  const fs::path kept = dir.path() / ".skyloft/inputs/test-skill.json";
  std::string message;
  {
    // The block confines the 4096-byte limit to this one write of 10000 bytes.
    const FileSizeLimit limit(4096);
    message = message_of([&] { write_text_file_atomically(kept, std::string(10000, 'y')); });
  }
  EXPECT_NE(message.find("cannot write " + kept.string() + ": File too large"), std::string::npos) << message;
  EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
  EXPECT_EQ(testing::read_file(kept.string()), "{\"old\": 1}\n");
  EXPECT_EQ(testing::temporary_files(dir.path()), std::vector<std::string>{});
}

// The log already ends in a partial line; the failed append must leave it exactly as it was.
TEST(WholeFiles, AFailedAppendCutsTheLogBackAndTheNextLineStartsOnItsOwn) {
  const TempCaseDir dir;
  dir.write("commands.jsonl", "{\"a\": 1}\n{\"cut\": ");  // what a failure used to leave
  const fs::path log = dir.path() / "commands.jsonl";
  {
    const FileSizeLimit limit(4096);
    EXPECT_THROW(append_line_whole(log, std::string(10000, 'q')), FileError);
  }
  EXPECT_EQ(testing::read_file(log.string()), "{\"a\": 1}\n{\"cut\": ");
  append_line_whole(log, "{\"b\": 2}");
  // The next line is preceded by a newline, so it does not join the partial "{\"cut\": ".
  EXPECT_EQ(testing::read_file(log.string()), "{\"a\": 1}\n{\"cut\": \n{\"b\": 2}\n");
}

// The cut-short helpers copy must be replaced, the user's own plots script kept, and the missing
// common file copied; the returned list counts those two copies.
TEST(WholeFiles, ACopyCutShortIsReplacedAndTheUsersOwnFilesAreNot) {
  const TempCaseDir assets;
  const TempCaseDir case_dir;
  assets.write("script_workflow_helpers.py", "print('helpers')\n");
  assets.write("script_plot_results.py", "print('plots')\n");
  assets.write("standin_common.py", "print('common')\n");
  case_dir.write("script_workflow_helpers.py", "print('hel");      // an interrupted copy
  case_dir.write("script_plot_results.py", "print('my plots')\n");  // the user's own
  const auto copied = copy_assets(assets.path(), case_dir.path());
  EXPECT_EQ(testing::read_file(case_dir.str() + "/script_workflow_helpers.py"), "print('helpers')\n");
  EXPECT_EQ(testing::read_file(case_dir.str() + "/script_plot_results.py"), "print('my plots')\n");
  EXPECT_EQ(testing::read_file(case_dir.str() + "/standin_common.py"), "print('common')\n");
  EXPECT_EQ(copied.size(), 2u);
}

TEST(WholeFiles, ACopyKeepsTheAssetsPermissions) {
  const TempCaseDir assets;
  const TempCaseDir case_dir;
  assets.write("bin/tool", "#!/bin/sh\n");
  // Mode 0750, which the copy must carry over.
  fs::permissions(assets.path() / "bin/tool", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  copy_assets(assets.path(), case_dir.path());
  EXPECT_EQ(fs::status(case_dir.path() / "bin/tool").permissions(), fs::status(assets.path() / "bin/tool").permissions());
}

}  // namespace
}  // namespace skyloft::host
