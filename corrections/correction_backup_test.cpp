// The backup step of the correction command over real keyed files: when a backup is taken,
// what it holds (copies, manifest, note, changes.txt), and how the command words a backup that
// fails or is refused, before anything is written. The backup's own protocol (its order, its
// names and sequence, a failure at any call) is tested in backups/take_backup_test.cpp.
#include "corrections/correction_backup.h"
#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/testing/backup_folders.h"
#include "backups/testing/test_backups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "corrections/testing/correction_database.h"
#include "corrections/testing/told_texts.h"
#include "isam/engine_library.h"
#include "platform/database_library.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/testing/fault_injecting_database_library.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_messages.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

namespace told = testing::told;

using testing::Corrected;
using testing::CorrectedWhere;
using testing::Database;
using testing::Files;
using testing::FilesIn;
using testing::LibraryEntry;
using testing::PlayerMatching;
using testing::PlayerWith;
using testing::SameRecords;

constexpr int kSlot = 3;
constexpr LocalTime kTime = {2024, 3, 5, 9, 15, 2};
constexpr char kBackupName[] = "zt2019fix-backup-20240305-091502";
using Shown = std::vector<std::string>;

// Two records that the table corrects, one it already has corrected, and one it leaves alone.
std::vector<PlayerRecord> Players() {
  return {
      PlayerMatching(-4, CorrectionTable()[14]),
      PlayerWith(1, 1, 0, 0, kStintOnlyTeam),
      Corrected(PlayerMatching(2, CorrectionTable()[30])),
      PlayerMatching(7, CorrectionTable()[71]),
  };
}

class CorrectionBackupTest : public ::testing::Test {
 protected:
  CorrectionBackupTest() {
    process.time = kTime;
    EXPECT_EQ(OpenDatabaseLibrary(), 1);
  }
  ~CorrectionBackupTest() override {
    EXPECT_TRUE(library.open_files().empty()) << *library.open_files().begin();
    CloseDatabaseLibrary();
  }

  // Puts `database` in the slot of `on` (the fixture's dialog unless named).
  void Select(const Database& database) { Select(database, dialog); }
  static void Select(const Database& database, testing::CorrectionDialog& on) {
    on.settings.location_slots[kSlot] = database.folder();
  }

  testing::FaultInjectingDatabaseLibrary library{EngineDatabaseLibrary()};
  ScopedUse<DatabaseLibrary> use_library{library};
  testing::RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  FaultPlan plan;
  FaultyFileLayer files{PlatformFileLayer(), plan};
  testing::FixedProcess process;
  testing::CorrectionDialog dialog{kSlot, files, process};
};

TEST_F(CorrectionBackupTest, CopiesEveryPlayerFileBeforeTheFirstChange) {
  const std::vector<PlayerRecord> records = Players();
  Database database("zt2019", records);
  // Player files of any case and extension are copied; nothing else is.
  std::ofstream(database.path() / "QrvPlyr.Extra", std::ios::binary) << "extra";
  std::ofstream(database.path() / "qrvplyr", std::ios::binary) << "no extension";
  std::ofstream(database.path() / "my-qrvplyr.dat", std::ios::binary) << "not ours";
  std::filesystem::create_directories(database.path() / "qrvplyr.old");
  Files player_files = FilesIn(database.path());
  for (const char* other : {"VER", "qrvplyr", "my-qrvplyr.dat"}) player_files.erase(other);
  Select(database);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Shown{told::kSuccess});
  EXPECT_EQ(dialog.matched_count, 3);
  ASSERT_EQ(testing::BackupFoldersIn(database.path()), std::vector<std::string>{kBackupName});
  Files backup = FilesIn(database.path() / kBackupName);
  const std::string changes = backup[kChangesFileName];
  const std::string manifest = backup[kManifestFileName];
  const std::string note = backup[kNoteFileName];
  for (const char* made : {kChangesFileName, kManifestFileName, kNoteFileName}) backup.erase(made);
  EXPECT_EQ(backup, player_files);

  // The manifest: hash, two spaces, name, in name order, LF lines, as sha256sum writes it.
  std::string expected_manifest;
  for (const auto& [name, bytes] : player_files) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    expected_manifest += Sha256Hex(hash.Finish()) + "  " + name + "\n";
  }
  EXPECT_EQ(manifest, expected_manifest);
  // The note: the folder, the time, the first of its backups, before what, and each file.
  // Where it was taken: the folder's full path, as the disk spells it.
  std::string place;
  ASSERT_EQ(PlatformFileLayer().FullPath(database.folder().c_str(), &place), FileResult::kOk);
  std::string expected_note =
      "zt2019fix backup of a player database\r\n"
      "Database folder: " +
      database.folder() +
      "\r\n"
      "Database name: zt2019\r\n"
      "Database version: 11\r\n"
      "Database place: " +
      place +
      "\r\n"
      "Taken: 2024-03-05 09:15:02\r\n"
      "Sequence: 1\r\n"
      "Kind: correction\r\n"
      "Taken before: correcting the database\r\n"
      "Players changed: 2\r\n";
  for (const auto& [name, bytes] : player_files) {
    expected_note += "File: " + name + ", " + std::to_string(bytes.size()) + " bytes\r\n";
  }
  EXPECT_EQ(note, expected_note);

  // changes.txt: a header on how to undo, then qrvdb scan's report of the values that the
  // correction changes (not the record that is corrected already) and its closing line, in
  // CR LF lines.
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = changes.find('\n', at)) != std::string::npos; ++at, ++lines) {
    EXPECT_EQ(changes[at - 1], '\r') << at;
  }
  EXPECT_EQ(changes.rfind("zt2019fix: the player records", 0), 0u);
  EXPECT_NE(changes.find("\r\nDatabase folder: " + database.folder() + "\r\n"), std::string::npos);
  EXPECT_NE(changes.find("\r\nBackup taken: 2024-03-05 09:15:02\r\n"), std::string::npos);
  EXPECT_NE(changes.find("qrvdb restore \"" + database.folder() + "\" " + kBackupName + "\r\n"),
            std::string::npos);
  const std::size_t report = changes.find("\r\n\r\nPlayer -4 (player ");
  ASSERT_NE(report, std::string::npos);
  const std::string closing = "\r\n2 values in 2 records would change (3 records match).\r\n";
  EXPECT_EQ(changes.rfind(closing), changes.size() - closing.size()) << changes;
  EXPECT_EQ(changes.find("\r\nPlayer 2 (player ", report), std::string::npos);
  EXPECT_NE(changes.find("\r\nPlayer 7 (player ", report), std::string::npos);
  EXPECT_EQ(changes.find("Player 1 ("), std::string::npos);
  EXPECT_GE(lines, 15u);

  EXPECT_TRUE(
      SameRecords(database.Read(), CorrectedWhere(records, [](std::size_t) { return true; })));
}

TEST_F(CorrectionBackupTest, BacksUpOnlyWhenARecordWouldReallyChange) {
  const CorrectionRule& rule = CorrectionTable()[5];
  struct Case {
    const char* what;
    std::vector<PlayerRecord> records;
    const char* message;
    std::size_t backups;
  } cases[] = {
      {"one of two matches changes",
       {Corrected(PlayerMatching(1, rule)), PlayerMatching(2, rule)},
       told::kSuccess,
       1},
      {"every match corrected already",
       {Corrected(PlayerMatching(1, rule)), Corrected(PlayerMatching(2, CorrectionTable()[6]))},
       told::kSuccess,
       0},
      {"no match", {PlayerWith(1, 1, 0, 0, kStintOnlyTeam)}, told::kNoMatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database database("db", c.records);
    Select(database);
    messages.shown.clear();

    dialog.OnMakeCorrections();
    EXPECT_EQ(messages.shown, Shown{c.message});
    EXPECT_EQ(testing::BackupFoldersIn(database.path()).size(), c.backups);

    // A rerun over what the first run left finds nothing to change: no further backup.
    messages.shown.clear();
    dialog.OnMakeCorrections();
    EXPECT_EQ(messages.shown, Shown{c.message});
    EXPECT_EQ(testing::BackupFoldersIn(database.path()).size(), c.backups);
  }
}

// With every name of its second taken the backup is refused, and the command says so and
// corrects nothing.
TEST_F(CorrectionBackupTest, EveryNameOfTheSecondTakenIsToldAndNothingIsCorrected) {
  const std::vector<PlayerRecord> records = Players();
  Database full("full", records);
  const std::string name = kBackupName;
  std::filesystem::create_directories(full.path() / name);
  for (int n = 2; n <= 1000; ++n) {
    std::filesystem::create_directories(full.path() / (name + "-" + std::to_string(n)));
  }
  Select(full);

  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown,
            Shown{std::string(told::kBackupFailed) + "\n" + told::kNoFreeBackupName});
  EXPECT_TRUE(SameRecords(full.Read(), records));
}

// A layer whose disk is full where the backup makes its files.
class FullDiskForTheBackup final : public FileLayerWrapper {
 public:
  using FileLayerWrapper::FileLayerWrapper;
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    if (std::string(path).find(kPartialFolderPrefix) != std::string::npos) {
      *handle = kNoFileHandle;
      return FileResult::kNoSpace;
    }
    return inner().CreateNew(path, handle);
  }
};

// A backup that fails part way (its protocol's failures at every call are swept in
// backups/take_backup_test.cpp) ends the command before any write, in two lines: the first as
// it always was, the second why.
TEST_F(CorrectionBackupTest, ABackupThatFailsEndsTheCommandBeforeAnyWriteSayingWhy) {
  const std::vector<PlayerRecord> records = Players();
  Database database("full", records);
  const Files before = FilesIn(database.path());
  FullDiskForTheBackup full(PlatformFileLayer());
  testing::CorrectionDialog on_full{kSlot, full, process};
  Select(database, on_full);

  on_full.OnMakeCorrections();

  EXPECT_EQ(messages.shown,
            Shown{std::string(told::kBackupFailed) + "\n" + told::kNoRoomForTheBackup});
  EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0);
  EXPECT_TRUE(SameRecords(database.Read(), records));
  EXPECT_TRUE(testing::BackupFoldersIn(database.path()).empty());
  EXPECT_EQ(FilesIn(database.path()), before);
}

// A database folder whose player file Windows opens, but whose backup folder would be longer
// than Windows takes a folder, is refused before anything is made, saying what to do and
// naming the backup folder it would have made.
TEST_F(CorrectionBackupTest, ABackupPathTooLongIsToldWithItsNextStep) {
  const std::vector<PlayerRecord> records = Players();
  // The database folder is 221 to 240 characters long, as the temporary folder's random name
  // is 1 to 20 digits: its player file's paths fit 259, its partial backup folder not 247.
  const std::size_t temp = std::filesystem::temp_directory_path().string().size() + 25;
  if (temp > 200) GTEST_SKIP() << "the temporary folder's path is too long for this fixture";
  const std::string name = std::string(240 - temp - std::strlen("/zt2019"), 'd') + "/zt2019";
  Database database(name, records);
  ASSERT_LE(database.folder().size() + std::strlen("/qrvplyr.dat"), kLongestFilePath);
  ASSERT_GT(database.folder().size() + 1 + std::strlen(kBackupName), kLongestFolderPath);
  const Files before = FilesIn(database.path());
  Select(database);

  dialog.OnMakeCorrections();

  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string told = std::string(told::kBackupFailed) + "\n" + told::kPathTooLongForTheBackup;
  EXPECT_EQ(messages.shown[0].substr(0, told.size()), told);
  EXPECT_TRUE(messages.shown[0].ends_with(PartialFolderName(kBackupName))) << messages.shown[0];
  EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0);
  EXPECT_TRUE(SameRecords(database.Read(), records));
  EXPECT_EQ(FilesIn(database.path()), before);
}

// Notes the numbers that the shared plan gives the library's closes and its first rewrite,
// before the wrapped library counts them.
class NotedCalls final : public DatabaseLibraryWrapper {
 public:
  NotedCalls(DatabaseLibrary& inner, const FaultPlan& plan)
      : DatabaseLibraryWrapper(inner), plan_(plan) {}
  long first_rewrite = 0;
  std::set<long> closes;
  std::int16_t CloseFile(FileDefinition& definition) override {
    closes.insert(plan_.calls() + 1);
    return DatabaseLibraryWrapper::CloseFile(definition);
  }
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    if (first_rewrite == 0) first_rewrite = plan_.calls() + 1;
    return DatabaseLibraryWrapper::RewriteRecord(data_file_number, buffer);
  }

 private:
  const FaultPlan& plan_;
};

// One plan counts the calls of the database library and of the file layer together, so one
// sweep reaches both: every call of either before the first rewrite, failing in turn, leaves
// every record as it was, one message, nothing open (but the file whose close was refused),
// and no backup but a whole one.
TEST_F(CorrectionBackupTest, EveryFailureBeforeTheFirstRewriteWritesNothing) {
  constexpr std::int16_t kLibraryError = 35;  // any refusal of the library
  const std::vector<PlayerRecord> records = Players();
  FaultPlan counting;
  NotedCalls noted(library, counting);
  {
    Database database("clean", records);
    library.Reset();
    library.FailCalls(counting, kLibraryError);
    FaultyFileLayer files_counted(PlatformFileLayer(), counting);
    testing::CorrectionDialog counted{kSlot, files_counted, process};
    Select(database, counted);
    ScopedUse<DatabaseLibrary> use_noted{noted};
    counted.OnMakeCorrections();
    ASSERT_EQ(messages.shown, Shown{told::kSuccess});
  }
  ASSERT_GT(noted.first_rewrite, 40);  // the counting pass's walk and the backup's calls
  for (long n = 1; n < noted.first_rewrite; ++n) {
    const std::string what = "call " + std::to_string(n);
    Database database("sweep", records);
    messages.shown.clear();
    FaultPlan plan(n);
    library.Reset();
    library.FailCalls(plan, kLibraryError);
    FaultyFileLayer faulty(PlatformFileLayer(), plan);
    testing::CorrectionDialog on_faulty{kSlot, faulty, process};
    Select(database, on_faulty);

    on_faulty.OnMakeCorrections();
    library.FailCalls(counting, kLibraryError);  // off the plan of this run before it ends
    ASSERT_TRUE(plan.faulted()) << what;
    EXPECT_EQ(faulty.Leaks(), "") << what;
    EXPECT_EQ(messages.shown.size(), 1u) << what;
    if (messages.shown == Shown{told::kSuccess}) continue;  // a failure nothing depends on
    EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0) << what;
    EXPECT_TRUE(SameRecords(database.Read(), records)) << what;
    EXPECT_EQ(library.open_files().size(), noted.closes.count(n)) << what;
    for (const std::string& left : testing::BackupFoldersIn(database.path())) {
      EXPECT_TRUE(CheckBackup(PlatformFileLayer(), (database.path() / left).string(),
                              CheckDepth::kWhole, testing::kAnyDatabase)
                      .sound())
          << what << ": " << left;
    }
    // What a refused close left open is closed for the next run.
    if (!library.open_files().empty()) {
      CloseDatabaseLibrary();
      EXPECT_EQ(OpenDatabaseLibrary(), 1);
    }
  }
  library.Reset();
}

// A restore cut short, whose commit note stands, must be finished first: a correction that would
// change records then changes nothing and says why; one that changes nothing still says that the
// restore waits. Each first line is the one the utility always showed.
TEST_F(CorrectionBackupTest, APendingRestoreIsToldAndNothingIsChanged) {
  const std::vector<PlayerRecord> records = Players();
  Database database("pending", records);
  std::ofstream(database.path() / "zt2019fix-restore-commit.txt", std::ios::binary)
      << "a restore cut short";
  Select(database);

  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Shown{std::string(told::kBackupFailed) + "\n" + told::kRestorePending});
  EXPECT_TRUE(testing::BackupFoldersIn(database.path()).empty());
  EXPECT_TRUE(SameRecords(database.Read(), records));

  Database corrected("corrected", CorrectedWhere(records, [](std::size_t) { return true; }));
  std::ofstream(corrected.path() / "zt2019fix-restore-commit.txt", std::ios::binary) << "cut";
  Select(corrected);
  messages.shown.clear();
  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Shown{std::string(told::kSuccess) + "\n" + told::kRestorePending});
}

// A layer on which one player file (`name`, as "\\qrvplyr.dat") is read-only, as Windows
// refuses every writer of it.
class ReadOnlyPlayerFile final : public FileLayerWrapper {
 public:
  ReadOnlyPlayerFile(FileLayer& inner, std::string name)
      : FileLayerWrapper(inner), name_(std::move(name)) {}
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    const std::string opened = path;
    if (access == FileAccess::kReadWriteExclusive && opened.size() >= name_.size() &&
        opened.compare(opened.size() - name_.size(), name_.size(), name_) == 0) {
      *handle = kNoFileHandle;
      return FileResult::kDenied;
    }
    return inner().Open(path, access, handle);
  }

 private:
  std::string name_;
};

// A data file or an index that cannot be written now is told as the applying pass would tell
// it, and before any backup: every try would otherwise leave one more backup of the same files.
TEST_F(CorrectionBackupTest, AReadOnlyDataFileOrIndexEndsTheCommandBeforeAnyBackup) {
  for (const char* name : {"\\qrvplyr.dat", "\\qrvplyr.idx"}) {
    SCOPED_TRACE(name);
    const std::vector<PlayerRecord> records = Players();
    Database database(std::string("readonly") + name[9], records);
    ReadOnlyPlayerFile read_only(PlatformFileLayer(), name);
    testing::CorrectionDialog on_read_only{kSlot, read_only, process};
    Select(database, on_read_only);
    messages.shown.clear();

    on_read_only.OnMakeCorrections();

    EXPECT_EQ(messages.shown, Shown{told::kOpenFailedCannotWrite});
    EXPECT_EQ(on_read_only.matched_count, 0);
    EXPECT_TRUE(testing::BackupFoldersIn(database.path()).empty());
    EXPECT_TRUE(SameRecords(database.Read(), records));
  }
}

TEST_F(CorrectionBackupTest, APlayerFileThatAWriterHoldsCannotBeBackedUp) {
  const std::vector<PlayerRecord> records = Players();
  Database database("held", records);
  const std::string extra = (database.path() / "qrvplyr.bak").string();
  std::ofstream(extra, std::ios::binary) << "held by another program";
  FileHandle held = kNoFileHandle;
  ASSERT_EQ(PlatformFileLayer().Open(extra.c_str(), FileAccess::kReadWriteExclusive, &held),
            FileResult::kOk);
  Select(database);

  dialog.OnMakeCorrections();
  EXPECT_EQ(PlatformFileLayer().Close(held), FileResult::kOk);

  EXPECT_EQ(messages.shown, Shown{std::string(told::kBackupFailed) + "\n" +
                                  told::kFileOpenElsewhere + database.folder() + "\\qrvplyr.bak"});
  EXPECT_TRUE(testing::BackupFoldersIn(database.path()).empty());
  EXPECT_TRUE(SameRecords(database.Read(), records));
}

}  // namespace
}  // namespace qrv
