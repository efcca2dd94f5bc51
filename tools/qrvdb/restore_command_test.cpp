// qrvdb restore: which backup it puts back, what it refuses, and that a failure at any step
// leaves the database folder exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/folder_backup.h"
#include "platform/testing/faulty_folder_backup.h"
#include "platform/testing/scoped_use.h"
#include "platform/testing/temp_folder.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

using testing::FaultyFolderBackup;
using testing::Files;
using testing::FilesIn;

struct Outcome {
  int status;
  std::string error;  // what went to standard error
};

Outcome Restore(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "restore");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunRestore(static_cast<int>(argv.size()), argv.data());
  ::testing::internal::GetCapturedStdout();
  return {status, ::testing::internal::GetCapturedStderr()};
}

bool OneLine(const std::string& text) {
  return text.size() > 1 && text.find('\n') == text.size() - 1;
}

// Whether `error` is one line that ends in ": " and `reason`.
bool OneLineEndingIn(const std::string& error, const std::string& reason) {
  const std::string tail = ": " + reason + "\n";
  return OneLine(error) && error.size() > tail.size() &&
         error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
}

// A database folder after a correction was cut short: its data file half rewritten, a
// journal beside it, files that are no player file's; and three backups of it, the newest
// by name being the one with attempt 10, which a plain text order would put first.
class RestoreTest : public ::testing::Test {
 protected:
  RestoreTest() {
    temp.Write("db/qrvplyr.dat", "data, half rewritten");
    temp.Write("db/qrvplyr.idx", "index");
    temp.Write("db/qrvplyr.jnl", "journal of the rewrite cut short");
    temp.Write("db/VER", "\x0B");
    temp.Write("db/notes.txt", "the player's own");
    temp.Write(std::string(kOlder) + "/qrvplyr.dat", "older data");
    temp.Write(std::string(kOlder) + "/qrvplyr.idx", "older index");
    temp.Write(std::string(kNinth) + "/qrvplyr.dat", "ninth data");
    temp.Write(std::string(kNinth) + "/qrvplyr.idx", "ninth index");
    temp.Write(std::string(kNewest) + "/QRVPLYR.DAT", "newest data");
    temp.Write(std::string(kNewest) + "/qrvplyr.idx", "newest index");
    temp.Write(std::string(kNewest) + "/changes.txt", "local_id 1 ...\r\n");
    std::filesystem::create_directories(temp.path() / "db/zt2019fix-backup-latest");
    before = FilesIn(database());
    newest_backup = FilesIn(temp.path() / kNewest);
  }

  std::filesystem::path database() const { return temp.path() / "db"; }
  std::string database_text() const { return temp.WindowsPath("db"); }

  // The database folder as a restore of the newest backup leaves it.
  Files Restored() const {
    Files files = before;
    files.erase("qrvplyr.dat");
    files.erase("qrvplyr.jnl");
    files["QRVPLYR.DAT"] = "newest data";
    files["qrvplyr.idx"] = "newest index";
    return files;
  }

  static constexpr const char* kOlder = "db/zt2019fix-backup-20240101-235959";
  static constexpr const char* kNinth = "db/zt2019fix-backup-20240102-080000-9";
  static constexpr const char* kNewest = "db/zt2019fix-backup-20240102-080000-10";

  testing::TempFolder temp;
  Files before;
  Files newest_backup;
  FaultyFolderBackup files{Installed<FolderBackup>::Default()};
  testing::ScopedUse<FolderBackup> use_files{files};
};

TEST_F(RestoreTest, PutsBackTheNewestBackupAndNothingElse) {
  const Outcome outcome = Restore({database_text()});
  EXPECT_EQ(outcome.status, kExitOk) << outcome.error;
  EXPECT_EQ(FilesIn(database()), Restored());
  EXPECT_EQ(FilesIn(temp.path() / kNewest), newest_backup);  // the backup stays
}

TEST_F(RestoreTest, PutsBackTheBackupNamedByNameOrPath) {
  const std::string older = temp.WindowsPath(kOlder);
  for (const std::string& named : {std::string(kOlder).substr(3), older, older + "\\"}) {
    std::filesystem::remove_all(database());
    for (const auto& [name, bytes] : before) temp.Write("db/" + name, bytes);
    temp.Write(std::string(kOlder) + "/qrvplyr.dat", "older data");
    temp.Write(std::string(kOlder) + "/qrvplyr.idx", "older index");

    const Outcome outcome = Restore({database_text(), named});
    EXPECT_EQ(outcome.status, kExitOk) << named << ": " << outcome.error;
    Files want = before;
    want.erase("qrvplyr.jnl");
    want["qrvplyr.dat"] = "older data";
    want["qrvplyr.idx"] = "older index";
    EXPECT_EQ(FilesIn(database()), want) << named;
  }
}

TEST_F(RestoreTest, RefusesWithOneLineAndTouchesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    void (*prepare)(const std::filesystem::path& root, FaultyFolderBackup&);
    const char* reason;  // how the error line ends
  };
  const Case cases[] = {
      {"the named backup missing",
       {"zt2019fix-backup-20991231-000000"},
       nullptr,
       "no such backup folder"},
      {"the backup lacks the index",
       {},
       [](const std::filesystem::path& root, FaultyFolderBackup&) {
         std::filesystem::remove(root / kNewest / "qrvplyr.idx");
       },
       "lacks qrvplyr.idx; nothing was restored"},
      {"the backup lacks the data file",
       {"zt2019fix-backup-20240101-235959"},
       [](const std::filesystem::path& root, FaultyFolderBackup&) {
         std::filesystem::remove(root / kOlder / "qrvplyr.dat");
       },
       "lacks qrvplyr.dat; nothing was restored"},
      {"the game or the utility runs",
       {},
       [](const std::filesystem::path&, FaultyFolderBackup& files) {
         files.mutex_held_elsewhere = true;
       },
       "the game or zt2019fix is running: close it first"},
      {"no backup",
       {},
       [](const std::filesystem::path& root, FaultyFolderBackup&) {
         for (const char* backup : {kOlder, kNinth, kNewest}) {
           std::filesystem::remove_all(root / backup);
         }
       },
       "holds no backup (zt2019fix-backup-*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare != nullptr) c.prepare(temp.path(), files);
    std::vector<std::string> arguments{database_text()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Restore(arguments);
    EXPECT_EQ(outcome.status, kExitFailed);
    EXPECT_TRUE(OneLineEndingIn(outcome.error, c.reason)) << outcome.error;
    EXPECT_EQ(FilesIn(database()), before);
    files.mutex_held_elsewhere = false;
  }

  EXPECT_EQ(Restore({temp.WindowsPath("missing")}).status, kExitFailed);
  EXPECT_EQ(Restore({}).status, kExitUsage);
  EXPECT_EQ(Restore({database_text(), "a", "b"}).status, kExitUsage);
}

TEST_F(RestoreTest, RefusesWhileAPlayerFileIsOpenElsewhere) {
  // The journal too: whoever holds it may be about to replay it.
  for (const char* name : {"qrvplyr.dat", "qrvplyr.jnl"}) {
    SCOPED_TRACE(name);
    FileHandle held = kNoFileHandle;
    ASSERT_EQ(PlatformFileLayer().Open((database() / name).string().c_str(),
                                       FileAccess::kReadShared, &held),
              FileResult::kOk);
    const Outcome outcome = Restore({database_text()});
    PlatformFileLayer().Close(held);
    EXPECT_EQ(outcome.status, kExitFailed);
    EXPECT_TRUE(OneLineEndingIn(outcome.error, "is open in another program: close it first"))
        << outcome.error;
    EXPECT_EQ(FilesIn(database()), before);
  }
}

// Every call of the seam failing once, instead of taking effect or after it: the folder is
// either exactly as it was, with one line saying why, or restored (when only the removal of
// what the restore set aside failed, which leaves that file behind under the restore's name).
TEST_F(RestoreTest, AFailureAtAnyStepLeavesTheFolderAsItWas) {
  // A copy that a restore cut short left behind, which the next one must clear first.
  temp.Write("db/zt2019fix-restore-new-qrvplyr.idx", "stale");
  before = FilesIn(database());
  const Files pristine = before;
  for (auto timing :
       {FaultyFolderBackup::Timing::kInsteadOfCall, FaultyFolderBackup::Timing::kAfterCall}) {
    long faults = 0;
    for (long n = 1;; ++n) {
      for (const auto& entry : std::filesystem::directory_iterator(database())) {
        if (entry.is_regular_file()) std::filesystem::remove(entry.path());
      }
      for (const auto& [name, bytes] : pristine) temp.Write("db/" + name, bytes);

      files.Reset();
      files.FailCall(n, BackupResult::kFailed, timing);
      const Outcome outcome = Restore({database_text()});
      if (!files.fault_fired()) {
        EXPECT_EQ(outcome.status, kExitOk);
        break;
      }
      ++faults;
      const std::string what =
          "call " + std::to_string(n) + " (" + testing::BackupCallName(files.calls()[n - 1]) +
          (timing == FaultyFolderBackup::Timing::kAfterCall ? ", after it)" : ")");
      Files seen = FilesIn(database());
      if (outcome.status == kExitOk) {
        // Only a removal may fail without failing the restore: of a stale copy, which the
        // new copy replaces, or of a file set aside once the restore is complete.
        EXPECT_EQ(files.calls()[n - 1], testing::BackupCall::kRemoveFile) << what;
        Files want = Restored();
        want.erase("zt2019fix-restore-new-qrvplyr.idx");
        for (const char* aside :
             {"zt2019fix-restore-old-qrvplyr.dat", "zt2019fix-restore-old-qrvplyr.idx",
              "zt2019fix-restore-old-qrvplyr.jnl"}) {
          if (files.calls()[n - 1] == testing::BackupCall::kRemoveFile && seen.count(aside)) {
            seen.erase(aside);
          }
        }
        EXPECT_EQ(seen, want) << what;
      } else {
        EXPECT_EQ(outcome.status, kExitFailed) << what;
        EXPECT_TRUE(OneLine(outcome.error)) << what << ": " << outcome.error;
        Files want = pristine;
        // A failed removal of the stale copy may still have removed it; nothing else may go.
        if (!seen.count("zt2019fix-restore-new-qrvplyr.idx")) {
          want.erase("zt2019fix-restore-new-qrvplyr.idx");
        }
        EXPECT_EQ(seen, want) << what;
      }
      EXPECT_EQ(FilesIn(temp.path() / kNewest), newest_backup) << what;
    }
    EXPECT_GT(faults, 0) << "no call failed";
  }
}

}  // namespace
}  // namespace qrv
