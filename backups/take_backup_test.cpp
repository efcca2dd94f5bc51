// Taking a backup, over a real folder: the publishing order (B1 to B5 of take_backup.h) over
// the calls recorded on the way, no trace of a backup after a failure at any call, the names
// it takes and the sequence it gives, and what it refuses before it makes anything.
#include "backups/take_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/testing/backup_folders.h"
#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

using testing::BackupFoldersIn;
using testing::Files;
using testing::FilesIn;
using Call = RecordingFileLayer::Call;
using Op = RecordingFileLayer::Op;

constexpr LocalTime kTime = {2024, 3, 5, 9, 15, 2};
constexpr char kBackupName[] = "zt2019fix-backup-20240305-091502";
const DatabaseIdentity kZt2019{"zt2019", 11, ""};

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A database folder zt2019 holding its version file and a data file and index (the backup
// copies their bytes whatever they are), and the request the correction command makes of it.
class TakeBackupTest : public ::testing::Test {
 protected:
  TakeBackupTest() {
    std::filesystem::create_directories(path);
    WriteFile(path / "VER", "\x0b");
    WriteFile(path / "qrvplyr.dat", std::string(3000, 'd'));
    WriteFile(path / "qrvplyr.idx", std::string(700, 'i'));
    process.time = kTime;
  }

  BackupRequest Request() const {
    BackupRequest request;
    request.database = folder;
    request.identity = kZt2019;
    request.kind = BackupKind::kCorrection;
    request.players_changed = 2;
    request.changes = [](const std::string&, const BackupNote&) { return "report\r\n"; };
    request.must_be_writable = {"qrvplyr.dat", "qrvplyr.idx"};
    return request;
  }
  BackupOutcome Take(FileLayer& files = PlatformFileLayer()) {
    return TakeBackup(files, process, Request());
  }

  testing::TempFolder temp;
  const std::filesystem::path path = temp.path() / "zt2019";
  const std::string folder = path.string();
  testing::FixedProcess process;
};

// B1 to B5 over the calls that one backup makes, in a folder that a backup cut short left a
// partial folder in: that one is cleared away and never taken for a backup.
TEST_F(TakeBackupTest, KeepsThePublishingOrder) {
  std::filesystem::create_directories(path / "zt2019fix-partial-20240305-091400");
  WriteFile(path / "zt2019fix-partial-20240305-091400" / "qrvplyr.dat", "half");
  RecordingFileLayer recording(PlatformFileLayer());
  const BackupOutcome outcome = Take(recording);
  ASSERT_EQ(outcome.result, BackupResult::kTaken);
  const std::vector<Call>& calls = recording.calls();
  const std::string partial = folder + "\\zt2019fix-partial-20240305-091502";
  const std::string stale = folder + "\\zt2019fix-partial-20240305-091400";
  const std::string published = folder + "\\" + kBackupName;
  const std::string manifest = partial + "\\" + kManifestFileName;
  auto inside = [](const std::string& path, const std::string& in) {
    return path.size() > in.size() && path.compare(0, in.size() + 1, in + "\\") == 0;
  };
  auto changes = [](const Call& call) {
    return call.op == Op::kCreateNew || call.op == Op::kCreateOrTruncate ||
           call.op == Op::kWriteAt || call.op == Op::kTruncate || call.op == Op::kRemove ||
           call.op == Op::kRename || call.op == Op::kMakeFolder || call.op == Op::kRemoveFolder;
  };
  auto index = [&](auto wanted) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (wanted(calls[i])) return i;
    }
    return calls.size();
  };
  const std::size_t made = index([&](const Call& c) { return c.op == Op::kMakeFolder; });
  const std::size_t created_manifest =
      index([&](const Call& c) { return c.op == Op::kCreateNew && c.path == manifest; });
  const std::size_t renamed = index([&](const Call& c) { return c.op == Op::kRename; });
  ASSERT_LT(renamed, calls.size());

  // B1: the partial folder made and its entry made durable before anything is made in it; no
  // call makes anything under the backup's own name.
  ASSERT_LT(made + 1, calls.size());
  EXPECT_EQ(calls[made].path, partial);
  EXPECT_EQ(Describe(calls[made + 1]), "SyncFolderOf " + partial + ": ok");
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!changes(calls[i]) || i == renamed) continue;
    EXPECT_FALSE(inside(calls[i].path, published) || calls[i].path == published)
        << Describe(calls[i]);
    if (inside(calls[i].path, partial)) {
      EXPECT_GT(i, made + 1) << Describe(calls[i]);
    }
  }
  // B2: every copy synced, and its entry made durable, before the manifest is created.
  for (const char* name : {"qrvplyr.dat", "qrvplyr.idx"}) {
    const std::string copy = partial + "\\" + name;
    EXPECT_LT(index([&](const Call& c) { return c.op == Op::kSync && c.path == copy; }),
              created_manifest)
        << name;
    EXPECT_LT(index([&](const Call& c) { return c.op == Op::kSyncFolderOf && c.path == copy; }),
              created_manifest)
        << name;
  }
  // B3: the manifest the last file made, synced with its entry before the rename.
  for (std::size_t i = created_manifest + 1; i < calls.size(); ++i) {
    EXPECT_NE(calls[i].op, Op::kCreateNew) << Describe(calls[i]);
  }
  EXPECT_LT(index([&](const Call& c) { return c.op == Op::kSync && c.path == manifest; }), renamed);
  EXPECT_LT(index([&](const Call& c) { return c.op == Op::kSyncFolderOf && c.path == manifest; }),
            renamed);
  // B4: the rename of the partial folder the last change, its entry made durable last.
  EXPECT_EQ(Describe(calls[renamed]), "Rename " + partial + " -> " + published + ": ok");
  ASSERT_EQ(renamed + 2, calls.size());
  EXPECT_EQ(Describe(calls.back()), "SyncFolderOf " + published + ": ok");
  // B5: of the database folder's own entries, only partial folders are changed.
  for (const Call& call : calls) {
    if (!changes(call) || call.op == Op::kWriteAt) continue;
    const bool ours = call.path == partial || inside(call.path, partial);
    const bool cleared = call.path == stale || inside(call.path, stale);
    EXPECT_TRUE(ours || cleared) << Describe(call);
  }
  EXPECT_EQ(BackupFoldersIn(path), std::vector<std::string>{kBackupName});
}

// Every call that the backup makes failing once, instead of taking effect or after it (a copy
// written whose sync then failed), and every call failing from one on (a lost disk), in a
// folder that holds an earlier backup: the backup is not taken, nothing is left open, and no
// trace of it stays beside the player files and the earlier backup as they were.
TEST_F(TakeBackupTest, AFailureAtAnyCallLeavesNoTraceOfTheBackup) {
  process.time = {2024, 3, 4, 0, 0, 0};
  const BackupOutcome earlier = Take();
  ASSERT_EQ(earlier.result, BackupResult::kTaken);
  const std::string earlier_name = LastPathName(earlier.folder);
  const Files before = FilesIn(path);
  const Files earlier_files = FilesIn(path / earlier_name);
  process.time = kTime;
  long calls = 0;
  {
    FaultPlan counting;
    FaultyFileLayer files(PlatformFileLayer(), counting);
    ASSERT_EQ(Take(files).result, BackupResult::kTaken);
    calls = counting.calls();
    std::filesystem::remove_all(path / kBackupName);
  }
  // Listed, probed, the earlier note read, the folder made, two copies, three texts, renamed.
  ASSERT_GE(calls, 30);
  for (const SweptFault& fault : kSweptFaults) {
    for (long n = 1; n <= calls; ++n) {
      const std::string what = "call " + std::to_string(n) + " failing " + fault.what;
      FaultPlan plan(n, fault.mode);
      FaultyFileLayer faulty(PlatformFileLayer(), plan, fault.fault);
      const BackupOutcome outcome = Take(faulty);
      ASSERT_TRUE(faulty.faulted()) << what;
      EXPECT_NE(outcome.result, BackupResult::kTaken) << what;
      EXPECT_EQ(faulty.Leaks(), "") << what;
      EXPECT_EQ(FilesIn(path), before) << what;
      EXPECT_EQ(FilesIn(path / earlier_name), earlier_files) << what;
      // Once the disk is lost the clean-up fails too: a partial folder may stay, which the
      // next backup clears away, or, lost after its rename, the whole backup. Nothing else.
      std::vector<std::string> left = BackupFoldersIn(path);
      std::erase(left, earlier_name);
      if (fault.mode == FaultPlan::Mode::kPersistent && left.size() == 1) {
        if (left[0] == kBackupName) {
          EXPECT_TRUE(CheckBackup(PlatformFileLayer(), JoinPath(folder, left[0]),
                                  CheckDepth::kWhole, kZt2019)
                          .sound())
              << what;
        } else {
          EXPECT_EQ(left[0], PartialFolderName(kBackupName)) << what;
        }
        std::filesystem::remove_all(path / left[0]);
        left.clear();
      }
      EXPECT_TRUE(left.empty()) << what << ": " << (left.empty() ? "" : left[0]);
    }
  }
}

// An existing folder or file of a backup's name is never reused: the next attempt's name is
// taken. A thousand names are tried for one second: the thousandth is taken when it is the
// only one left, and with that one taken too the backup is refused before anything is made.
TEST_F(TakeBackupTest, TakesTheFirstFreeNameOfItsSecondUpToTheThousandth) {
  const std::string name = kBackupName;
  std::filesystem::create_directories(path / name);
  WriteFile(path / name / "qrvplyr.dat", "an older backup");
  std::filesystem::create_directories(path / (name + "-2"));
  WriteFile(path / (name + "-3"), "a file of that name");
  BackupOutcome outcome = Take();
  ASSERT_EQ(outcome.result, BackupResult::kTaken);
  EXPECT_EQ(LastPathName(outcome.folder), name + "-4");
  EXPECT_EQ(FilesIn(path / name), (Files{{"qrvplyr.dat", "an older backup"}}));
  EXPECT_TRUE(std::filesystem::is_empty(path / (name + "-2")));
  EXPECT_EQ(FilesIn(path)[name + "-3"], "a file of that name");
  EXPECT_EQ(FilesIn(path / (name + "-4")).size(), 5u);  // two copies and three texts

  for (int n = 4; n < 1000; ++n) {
    std::filesystem::create_directories(path / (name + "-" + std::to_string(n)));
  }
  outcome = Take();
  ASSERT_EQ(outcome.result, BackupResult::kTaken);
  EXPECT_EQ(LastPathName(outcome.folder), name + "-1000");

  const std::vector<std::string> all = BackupFoldersIn(path);
  outcome = Take();
  EXPECT_EQ(outcome.result, BackupResult::kNoFreeName);
  EXPECT_EQ(BackupFoldersIn(path), all);
  EXPECT_FALSE(std::filesystem::exists(path / (name + "-1001")));
}

// The sequence is one above the folder's highest, whatever the clock says: a backup taken
// after the clock was set back has the older name and the higher sequence.
TEST_F(TakeBackupTest, NumbersEachBackupAboveTheFoldersHighestWhateverTheClockSays) {
  const BackupOutcome first = Take();
  ASSERT_EQ(first.result, BackupResult::kTaken);
  EXPECT_EQ(first.note.sequence, 1);
  process.time.year -= 1;
  const BackupOutcome second = Take();
  ASSERT_EQ(second.result, BackupResult::kTaken);
  EXPECT_EQ(LastPathName(second.folder), "zt2019fix-backup-20230305-091502");
  EXPECT_EQ(second.note.sequence, 2);
  const NoteRead written = ReadBackupNote(PlatformFileLayer(), second.folder);
  ASSERT_TRUE(written.readable());
  EXPECT_EQ(written.note.sequence, 2);
  EXPECT_EQ(written.note.taken.year, 2023);
}

// What is refused, each before anything of a backup is made or after it was cleared away
// again: the folder and every player file stay as they were.
TEST_F(TakeBackupTest, RefusesWhatItCannotBackUpAndLeavesNothing) {
  const struct {
    const char* what;
    const char* file;  // a file laid down first, or null
    const char* held;  // a file another program holds open for writing, or null
    bool remove_player_files;
    BackupResult result;
    const char* path;  // what the outcome names, inside the database folder ("" the folder)
    FileResult cause;
  } cases[] = {
      {"a data file another program writes", nullptr, "qrvplyr.dat", false,
       BackupResult::kNotWritable, "qrvplyr.dat", FileResult::kLocked},
      {"another player file another program writes", "qrvplyr.bak", "qrvplyr.bak", false,
       BackupResult::kFailed, "qrvplyr.bak", FileResult::kLocked},
      {"a restore cut short", kRestoreCommitName, nullptr, false, BackupResult::kRestorePending,
       kRestoreCommitName, FileResult::kOk},
      {"no player file", nullptr, nullptr, true, BackupResult::kNoPlayerFile, "", FileResult::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder scratch;
    const std::filesystem::path database = scratch.path() / "zt2019";
    std::filesystem::copy(path, database);
    if (c.remove_player_files) {
      std::filesystem::remove(database / "qrvplyr.dat");
      std::filesystem::remove(database / "qrvplyr.idx");
    }
    if (c.file != nullptr) WriteFile(database / c.file, "laid down");
    const Files before = FilesIn(database);
    FileHandle held = kNoFileHandle;
    if (c.held != nullptr) {
      ASSERT_EQ(PlatformFileLayer().Open((database / c.held).string().c_str(),
                                         FileAccess::kReadWriteExclusive, &held),
                FileResult::kOk);
    }
    BackupRequest request = Request();
    request.database = database.string();
    const BackupOutcome outcome = TakeBackup(PlatformFileLayer(), process, request);
    if (held != kNoFileHandle) {
      EXPECT_EQ(PlatformFileLayer().Close(held), FileResult::kOk);
    }

    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.path,
              *c.path == '\0' ? request.database : JoinPath(request.database, c.path));
    if (c.cause != FileResult::kOk) {
      EXPECT_EQ(outcome.cause, c.cause);
    }
    EXPECT_EQ(FilesIn(database), before);
    EXPECT_TRUE(BackupFoldersIn(database).empty());
  }
}

}  // namespace
}  // namespace qrv
