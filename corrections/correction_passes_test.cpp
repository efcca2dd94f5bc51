// The correction command over real keyed files: what the user is told, what each pass
// returns, and which bytes of the player file change, also when any library call fails.
#include "corrections/correction_passes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backups/testing/backup_folders.h"
#include "corrections/correction_table.h"
#include "corrections/testing/correction_database.h"
#include "corrections/testing/told_texts.h"
#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "isam/testing/engine_library_over.h"
#include "platform/database_library.h"
#include "platform/installed.h"
#include "platform/testing/fault_injecting_database_library.h"
#include "platform/testing/fault_plan.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_messages.h"
#include "playerdb/player_file.h"
#include "playerdb/player_file_layout.h"

namespace qrv {
namespace {

namespace told = testing::told;

using testing::Corrected;
using testing::CorrectedWhere;
using testing::Database;
using testing::FaultInjectingDatabaseLibrary;
using testing::LibraryEntry;
using testing::PlayerMatching;
using testing::PlayerWith;
using testing::RecordingMessages;
using testing::SameRecords;

constexpr int kSlot = 5;
constexpr std::int16_t kLibraryError = 77;  // any library code but 0 and 101

// The name of the one backup in `folder`, "" for none.
std::string OnlyBackup(const std::filesystem::path& folder) {
  const std::vector<std::string> found = testing::BackupFoldersIn(folder);
  EXPECT_LE(found.size(), 1u);
  return found.empty() ? std::string() : found.front();
}

class CorrectionPassesTest : public ::testing::Test {
 protected:
  CorrectionPassesTest() { EXPECT_EQ(OpenDatabaseLibrary(), 1); }
  ~CorrectionPassesTest() override {
    // Every pass closes what it opened, also when it stopped early.
    EXPECT_TRUE(library.open_files().empty()) << *library.open_files().begin();
    CloseDatabaseLibrary();
  }

  // Puts `database` in the slot of `on` (the fixture's dialog unless named), as the settings
  // and the list would.
  void Select(const Database& database) { Select(database, dialog); }
  static void Select(const Database& database, testing::CorrectionDialog& on) {
    on.settings.location_slots[kSlot] = database.folder();
  }

  FaultInjectingDatabaseLibrary library{EngineDatabaseLibrary()};
  ScopedUse<DatabaseLibrary> use_library{library};
  RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  testing::FixedProcess process;
  testing::CorrectionDialog dialog{kSlot, PlatformFileLayer(), process};
};

using Messages = std::vector<std::string>;

// Records for every rule of the table, under local_ids that follow no order of the table,
// between players that no rule matches.
std::vector<PlayerRecord> ZtSeasonPlayers() {
  std::vector<PlayerRecord> records;
  std::int16_t local_id = -300;
  for (const CorrectionRule& rule : CorrectionTable()) {
    records.push_back(PlayerMatching(local_id, rule));
    records.push_back(PlayerWith(static_cast<std::int16_t>(local_id + 1), rule.universal_id,
                                 static_cast<std::uint16_t>(rule.plate_appearances + 1),
                                 rule.batters_faced, rule.stint_type));
    local_id = static_cast<std::int16_t>(local_id + 7);
  }
  return records;
}

TEST_F(CorrectionPassesTest, CorrectsExactlyTheMatchingRecords) {
  const std::vector<PlayerRecord> before = ZtSeasonPlayers();
  Database database("zt2019", before);
  Select(database);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Messages{told::kSuccess});
  EXPECT_TRUE(messages.output.empty());
  EXPECT_EQ(dialog.matched_count, static_cast<int>(kCorrectionRuleCount));
  EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord),
            static_cast<int>(kCorrectionRuleCount));
  // Even records match their rule, odd ones are their near misses.
  const std::vector<PlayerRecord> after =
      CorrectedWhere(before, [](std::size_t i) { return i % 2 == 0; });
  EXPECT_TRUE(SameRecords(database.Read(), after));

  // A second run matches the same records again and leaves every byte as it was.
  messages.shown.clear();
  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Messages{told::kSuccess});
  EXPECT_EQ(dialog.matched_count, static_cast<int>(kCorrectionRuleCount));
  EXPECT_TRUE(SameRecords(database.Read(), after));
}

TEST_F(CorrectionPassesTest, DatabasesWithoutMatchesAreNeverOpenedForWriting) {
  const CorrectionRule& rule = CorrectionTable()[0];
  const std::vector<std::vector<PlayerRecord>> cases = {
      {},
      {PlayerWith(1, 1, 0, 0, 1),
       PlayerWith(2, rule.universal_id, rule.plate_appearances, rule.batters_faced, 0)},
  };
  for (const std::vector<PlayerRecord>& records : cases) {
    Database database("no-match", records);
    Select(database);
    messages.shown.clear();
    library.Reset();

    EXPECT_TRUE(dialog.RunCorrectionPass(CorrectionPasses::Pass::kCounting));
    EXPECT_EQ(dialog.matched_count, 0);
    dialog.OnMakeCorrections();

    EXPECT_EQ(messages.shown, Messages{told::kNoMatch});
    EXPECT_EQ(library.call_count(LibraryEntry::kOpenFile), 2);  // two counting passes only
    EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0);
    EXPECT_TRUE(SameRecords(database.Read(), records));
  }
}

TEST_F(CorrectionPassesTest, StopsBeforeOpeningWithoutSelectionOrWithAnotherVersion) {
  const std::vector<PlayerRecord> records = {PlayerMatching(1, CorrectionTable()[0])};
  Database other_version("v10", records, 10);
  Database database("v11", records);
  struct Case {
    const Database* database;
    bool selected;
    std::intptr_t item_data;
    const char* message;
  } cases[] = {
      {&database, false, kSlot, told::kNoSelection},
      {&database, true, DatabaseList::kError, told::kNoSelection},
      {&database, true, kLocationSlotCount, told::kNoSelection},
      {&other_version, true, kSlot, told::kWrongVersion},
  };
  for (const Case& c : cases) {
    Select(*c.database);
    dialog.list.selected = c.selected;
    dialog.list.item_data = c.item_data;
    messages.shown.clear();
    library.Reset();

    EXPECT_FALSE(dialog.RunCorrectionPass(CorrectionPasses::Pass::kApplying));
    dialog.OnMakeCorrections();

    EXPECT_EQ(messages.shown, (Messages{c.message, c.message}));
    EXPECT_EQ(dialog.matched_count, 0);
    EXPECT_EQ(library.call_count(), 0);
    EXPECT_TRUE(SameRecords(c.database->Read(), records));
  }
}

TEST_F(CorrectionPassesTest, AnExclusiveOpenRefusedByAnotherReaderEndsTheCommand) {
  const std::vector<PlayerRecord> records = {PlayerMatching(1, CorrectionTable()[0])};
  Database database("held", records);
  Select(database);
  std::unique_ptr<IsamFile> reader;  // another program reading the file
  ASSERT_EQ(IsamFile::Open(PlatformFileLayer(), database.base(), PlayerFileLayout(),
                           IsamAccess::kReadOnly, &reader),
            kIsamOk);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Messages{told::kOpenFailedInUse});
  EXPECT_EQ(dialog.matched_count, 0);
  EXPECT_EQ(reader->Close(), kIsamOk);
  EXPECT_TRUE(SameRecords(database.Read(), records));
}

// The line of old names the record whole: with the longest local_id, -32768, and a display name
// that fills its 16 bytes, the longest line the command shows. A second line says why, and
// that the backup holds the player files as they were.
TEST_F(CorrectionPassesTest, ARefusedRewriteNamesItsRecordWholeAndKeepsEarlierCorrections) {
  const struct {
    std::vector<std::int16_t> local_ids;  // of the matches, in key order
    std::size_t failing;                  // the match whose rewrite the library refuses
  } cases[] = {
      {{-20, -15, -10, -5}, 2},
      {{-32768, 4, 9}, 0},
  };
  for (const auto& c : cases) {
    std::vector<PlayerRecord> records;
    for (std::size_t i = 0; i < c.local_ids.size(); ++i) {
      records.push_back(PlayerMatching(c.local_ids[i], CorrectionTable()[i]));
    }
    std::memcpy(records[c.failing].display_name, "Quillon Ravensbyx", kDisplayNameWidth);
    Database database("rewrite" + std::to_string(c.failing), records);
    Select(database);
    messages.shown.clear();
    library.Reset();
    library.FailCall(LibraryEntry::kRewriteRecord, static_cast<int>(c.failing) + 1, kLibraryError);

    dialog.OnMakeCorrections();

    EXPECT_EQ(messages.shown, Messages{told::RewriteRefused(
                                  c.local_ids[c.failing], "Quillon Ravensby",
                                  told::UnwordedCode(kLibraryError), OnlyBackup(database.path()))});
    EXPECT_TRUE(SameRecords(database.Read(),
                            CorrectedWhere(records, [&](std::size_t i) { return i < c.failing; })));
    EXPECT_EQ(dialog.matched_count, static_cast<int>(c.failing));
  }
}

// Our engine over a disk that fills up, or whose data file cannot be made durable, as the
// utility's library: each fault reaches the file layer below the engine.
class FailingDisk final : public FileLayerWrapper {
 public:
  using FileLayerWrapper::FileLayerWrapper;
  int journal_room = -1;         // journal writes that still fit; -1: all of them
  bool data_sync_fails = false;  // the data file's sync, at the applying pass's close

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    const FileResult opened = inner().Open(path, access, handle);
    if (opened == FileResult::kOk && EndsWith(path, ".dat")) data_ = *handle;
    return opened;
  }
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    const FileResult made = inner().CreateOrTruncate(path, handle);
    if (made == FileResult::kOk && EndsWith(path, ".jnl")) journal_ = *handle;
    return made;
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    if (handle == journal_ && journal_room >= 0 && journal_room-- == 0) {
      ++journal_room;
      return FileResult::kNoSpace;
    }
    return inner().WriteAt(handle, offset, buffer, size);
  }
  FileResult Sync(FileHandle handle) override {
    if (handle == data_ && data_sync_fails) return FileResult::kFailed;
    return inner().Sync(handle);
  }

 private:
  static bool EndsWith(const std::string& path, const std::string& end) {
    return path.size() >= end.size() &&
           path.compare(path.size() - end.size(), end.size(), end) == 0;
  }
  FileHandle data_ = kNoFileHandle;
  FileHandle journal_ = kNoFileHandle;
};

// A save that failed is never told as a success, and a rewrite refused part-way for a full disk
// says why, which backup holds the files as they were, and what to do; once room is freed, the
// command run again corrects the rest. Through the library double, and through our engine
// over a failing disk.
TEST_F(CorrectionPassesTest, AFailedSaveOrAFullDiskIsToldWithTheBackupAndTheNextStep) {
  const std::vector<PlayerRecord> records = ZtSeasonPlayers();
  {
    Database database("double", records);
    Select(database);
    library.FailCall(LibraryEntry::kRewriteRecord, 3, kLibraryDiskFull);
    dialog.OnMakeCorrections();
    const PlayerRecord& third = records[4];  // the third match: matches stand at even places
    EXPECT_EQ(messages.shown, Messages{told::RewriteRefused(
                                  third.local_id.get(), std::string(display_name_text(third)),
                                  told::kDiskFullCause, OnlyBackup(database.path()))});
  }

  FailingDisk disk(PlatformFileLayer());
  const std::unique_ptr<DatabaseLibrary> engine = testing::NewEngineDatabaseLibrary(disk);
  ScopedUse<DatabaseLibrary> use_engine{*engine};
  ASSERT_EQ(OpenDatabaseLibrary(), 1);
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "a full disk" : "a failing sync at the close");
    Database database(full ? "full" : "sync", records);
    Select(database);
    messages.shown.clear();
    // Each record's old image is one write to the journal: the disk fills at the eleventh,
    // part-way through the table.
    disk.journal_room = full ? 10 : -1;
    disk.data_sync_fails = !full;
    dialog.OnMakeCorrections();
    ASSERT_EQ(messages.shown.size(), 1u);
    if (full) {
      EXPECT_NE(messages.shown[0].find(") failed -- aborting update process\n" +
                                       std::string(told::kDiskFullCause) + " The backup " +
                                       OnlyBackup(database.path()) +
                                       " holds the player files as they were before."),
                std::string::npos)
          << messages.shown[0];
      const std::vector<PlayerRecord> part = database.Read();
      EXPECT_FALSE(SameRecords(part, records));  // the records before it stay corrected
      EXPECT_FALSE(SameRecords(part, CorrectedWhere(records, [](std::size_t) {
                                 return true;
                               })));  // and the rest as they were
    } else {
      EXPECT_EQ(messages.shown, Messages{told::kMayNotBeSaved});
    }
    // Room freed, or the disk mended: the command again gives a clean correction.
    disk.journal_room = -1;
    disk.data_sync_fails = false;
    messages.shown.clear();
    dialog.OnMakeCorrections();
    EXPECT_EQ(messages.shown, Messages{told::kSuccess});
    EXPECT_TRUE(
        SameRecords(database.Read(), CorrectedWhere(records, [](std::size_t) { return true; })));
  }
  CloseDatabaseLibrary();
}

// A layer on which the database folder also holds the commit note of a restore cut short.
class RestoreCutShort final : public FileLayerWrapper {
 public:
  using FileLayerWrapper::FileLayerWrapper;
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    const FileResult listed = inner().ListFolder(folder, entries);
    if (listed == FileResult::kOk) entries->push_back({"zt2019fix-restore-commit.txt", false});
    return listed;
  }
};

// The passes read the version marks and look for a restore cut short through the file layer
// they were given, which nobody installs: on a layer whose disk is lost no database is of
// version 11, and on one that shows a restore's commit note every message says so.
TEST_F(CorrectionPassesTest, ReadsTheDatabaseFolderThroughTheFileLayerItWasGiven) {
  Database database("given", CorrectedWhere(ZtSeasonPlayers(), [](std::size_t) { return true; }));

  FaultPlan lost(1, FaultPlan::Mode::kPersistent);
  FaultyFileLayer lost_disk(PlatformFileLayer(), lost);
  testing::CorrectionDialog on_lost_disk{kSlot, lost_disk, process};
  Select(database, on_lost_disk);
  on_lost_disk.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Messages{told::kWrongVersion});

  messages.shown.clear();
  RestoreCutShort cut_short(PlatformFileLayer());
  testing::CorrectionDialog on_cut_short{kSlot, cut_short, process};
  Select(database, on_cut_short);
  on_cut_short.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Messages{std::string(told::kSuccess) + "\n" + told::kRestorePending});
}

// The library calls of one clean run of the command over `records`, in order: the calling
// order that a fault sweep walks.
struct Call {
  LibraryEntry entry;
  bool applying;
  std::size_t record;  // records[0 .. record) have been read when the call is made
};

std::vector<Call> CleanRun(const std::vector<PlayerRecord>& records) {
  std::vector<Call> calls;
  for (bool applying : {false, true}) {
    calls.push_back({LibraryEntry::kOpenFile, applying, 0});
    calls.push_back({LibraryEntry::kFirstRecord, applying, 0});
    for (std::size_t i = 0; i < records.size(); ++i) {
      PlayerRecord record = records[i];
      if (applying && FindCorrection(record)) {
        calls.push_back({LibraryEntry::kRewriteRecord, applying, i + 1});
      }
      calls.push_back({LibraryEntry::kNextRecord, applying, i + 1});
    }
    calls.push_back({LibraryEntry::kCloseFile, applying, records.size()});
  }
  return calls;
}

TEST_F(CorrectionPassesTest, EveryFailingCallEndsWithOneMessageAndNoRecordLost) {
  const std::vector<PlayerRecord> records = {
      PlayerWith(-9, 1, 0, 0, 1),
      PlayerMatching(-4, CorrectionTable()[14]),
      PlayerMatching(0, CorrectionTable()[57]),
      PlayerWith(3, 30229, 1, 130, 1),
      PlayerMatching(8, CorrectionTable()[71]),
  };
  const std::vector<Call> clean = CleanRun(records);

  for (std::size_t n = 1; n <= clean.size(); ++n) {
    const Call& failing = clean[n - 1];
    const std::string what = "call " + std::to_string(n) + " (" +
                             testing::LibraryEntryName(failing.entry) +
                             (failing.applying ? ", applying)" : ", counting)");
    Database database("sweep", records);
    Select(database);
    messages.shown.clear();
    messages.output.clear();
    library.Reset();
    library.FailCall(static_cast<int>(n), kLibraryError);

    dialog.OnMakeCorrections();
    ASSERT_TRUE(library.fault_fired()) << what;

    // What the user must be told, and how far the corrections got.
    Messages want_shown;
    std::vector<std::string> want_output;
    std::size_t corrected = 0;
    switch (failing.entry) {
      case LibraryEntry::kOpenFile:
        want_shown = {told::kOpenFailed};
        break;
      case LibraryEntry::kFirstRecord:
      case LibraryEntry::kNextRecord:
        want_shown = {told::kReadError};
        want_output = {told::kReadErrorLine};
        corrected = failing.applying ? failing.record : 0;
        break;
      case LibraryEntry::kRewriteRecord: {
        const PlayerRecord& record = records[failing.record - 1];
        want_shown = {
            told::RewriteRefused(record.local_id.get(), std::string(display_name_text(record)),
                                 told::UnwordedCode(kLibraryError), OnlyBackup(database.path()))};
        corrected = failing.record - 1;
        break;
      }
      case LibraryEntry::kCloseFile:
        // A counting file the library kept open keeps the exclusive open out, as a file open
        // elsewhere; an applying pass whose close was refused may not have saved its work,
        // and claims no success.
        want_shown = {failing.applying ? told::kMayNotBeSaved : told::kOpenFailedInUse};
        corrected = failing.applying ? records.size() : 0;
        break;
      default:
        FAIL() << what;
    }
    EXPECT_EQ(messages.shown, want_shown) << what;
    EXPECT_EQ(messages.output, want_output) << what;

    // Each pass closed the file it opened, whatever failed; only a refused close leaves its
    // file open, and ending the library closes it.
    EXPECT_EQ(library.open_files().size(), failing.entry == LibraryEntry::kCloseFile ? 1u : 0u)
        << what;
    CloseDatabaseLibrary();
    ASSERT_EQ(OpenDatabaseLibrary(), 1);

    EXPECT_TRUE(SameRecords(database.Read(),
                            CorrectedWhere(records, [&](std::size_t i) { return i < corrected; })))
        << what;
  }
}

}  // namespace
}  // namespace qrv
