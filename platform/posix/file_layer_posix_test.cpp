// The POSIX file layer: its failing calls each give their code and leave no descriptor open,
// the paths that open a descriptor and then fail (the lock, the cut) among them; and its syncs
// reach the device (every fsync of the program goes through the log of sync_log.h).
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/durable_files.h"
#include "platform/file_layer.h"
#include "platform/testing/open_handles.h"
#include "platform/testing/sync_log.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

// A disk that is really full, not one a double pretends: a small memory file system, where this
// process may mount one. Writes past its end are kNoSpace, and a durable copy that meets the end
// says so and leaves nothing behind.
TEST(PosixFileLayerTest, AFullDiskIsToldAsSuch) {
  testing::TempFolder folder;
  const std::string disk = folder.File("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small file system can be mounted here";
  }
  FileLayer& files = PlatformFileLayer();
  const std::string source = folder.Write("big", std::string(256 * 1024, 'x')).string();
  FileDigest digest;
  EXPECT_EQ(CopyFileDurably(files, source, disk + "/copy", &digest), FileResult::kNoSpace);
  EXPECT_FALSE(std::filesystem::exists(disk + "/copy"));
  const std::vector<char> block(256 * 1024, 'y');
  ScopedFile file(files);
  ASSERT_EQ(file.CreateNew((disk + "/direct").c_str()), FileResult::kOk);
  EXPECT_EQ(files.WriteAt(file.get(), 0, block.data(), block.size()), FileResult::kNoSpace);
  file.Reset();
  EXPECT_EQ(umount(disk.c_str()), 0);
}

TEST(PosixFileLayerTest, FailingCallsLeaveNoDescriptorOpen) {
  FileLayer& files = PlatformFileLayer();
  testing::TempFolder folder;
  const std::string held = folder.Write("held", "bytes").string();
  const std::string fifo = folder.File("fifo");  // opens and locks, but cannot be cut
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = folder.File("none/file");
  FileHandle holder = kNoFileHandle;  // holds `held`, so that every other open's lock fails
  ASSERT_EQ(files.Open(held.c_str(), FileAccess::kReadWriteExclusive, &holder), FileResult::kOk);

  FileHandle handle = kNoFileHandle;
  const struct {
    const char* what;
    std::function<FileResult()> call;
    FileResult result;
  } cases[] = {
      {"open of a missing file",
       [&] { return files.Open(missing.c_str(), FileAccess::kReadShared, &handle); },
       FileResult::kNotFound},
      {"shared open of a held file",
       [&] { return files.Open(held.c_str(), FileAccess::kReadShared, &handle); },
       FileResult::kLocked},
      {"exclusive open of a held file",
       [&] { return files.Open(held.c_str(), FileAccess::kReadWriteExclusive, &handle); },
       FileResult::kLocked},
      {"create of an existing file", [&] { return files.CreateNew(held.c_str(), &handle); },
       FileResult::kExists},
      {"create in a missing folder", [&] { return files.CreateNew(missing.c_str(), &handle); },
       FileResult::kNotFound},
      {"create or truncate of a held file",
       [&] { return files.CreateOrTruncate(held.c_str(), &handle); }, FileResult::kLocked},
      {"create or truncate of a fifo",
       [&] { return files.CreateOrTruncate(fifo.c_str(), &handle); }, FileResult::kFailed},
      {"folder sync of a missing folder", [&] { return files.SyncFolderOf(missing.c_str()); },
       FileResult::kNotFound},
      {"folder sync", [&] { return files.SyncFolderOf(held.c_str()); }, FileResult::kOk},
  };
  const long before = testing::OpenHandleCount();
  ASSERT_GT(before, 0);
  for (const auto& c : cases) {
    handle = kNoFileHandle;
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(handle, kNoFileHandle) << c.what;
    EXPECT_EQ(testing::OpenHandleCount(), before) << c.what;
  }
  EXPECT_EQ(files.Close(holder), FileResult::kOk);
  EXPECT_EQ(testing::OpenHandleCount(), before - 1);
}

// Sync makes the bytes written through the handle durable, and SyncFolderOf the folder that
// holds the path: each is one fsync of that very file or folder, after the writes.
TEST(PosixFileLayerTest, SyncsReachTheFileAndTheFolderTheyName) {
  FileLayer& files = PlatformFileLayer();
  testing::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "sub");
  const std::string here = std::filesystem::canonical(folder.path()).string();
  const std::string path = folder.File("sub/data");
  FileHandle handle = kNoFileHandle;
  ASSERT_EQ(files.CreateNew(path.c_str(), &handle), FileResult::kOk);
  ASSERT_EQ(files.WriteAt(handle, 0, "12345", 5), FileResult::kOk);

  testing::ClearSyncLog();
  EXPECT_EQ(files.Sync(handle), FileResult::kOk);
  EXPECT_EQ(files.SyncFolderOf(path.c_str()), FileResult::kOk);
  // The same path written the Windows way.
  EXPECT_EQ(files.SyncFolderOf(folder.WindowsPath("sub/data").c_str()), FileResult::kOk);
  const std::vector<testing::SyncedFile> log = testing::SyncLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].path, here + "/sub/data");
  EXPECT_EQ(log[0].size, 5u);
  EXPECT_EQ(log[1].path, here + "/sub");
  EXPECT_EQ(log[2].path, here + "/sub");
  EXPECT_EQ(files.Close(handle), FileResult::kOk);
}

}  // namespace
}  // namespace qrv
