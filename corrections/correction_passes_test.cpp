// The correction command over real keyed files: what the user is told, what each pass
// returns, and which bytes of the player file change, also when any library call fails.
#include "corrections/correction_passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corrections/correction_table.h"
#include "corrections/testing/correction_database.h"
#include "corrections/testing/told_texts.h"
#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "platform/database_library.h"
#include "platform/installed.h"
#include "platform/testing/fault_injecting_database_library.h"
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

class CorrectionPassesTest : public ::testing::Test {
 protected:
  CorrectionPassesTest() { EXPECT_EQ(OpenDatabaseLibrary(), 1); }
  ~CorrectionPassesTest() override {
    // Every pass closes what it opened, also when it stopped early.
    EXPECT_TRUE(library.open_files().empty()) << *library.open_files().begin();
    CloseDatabaseLibrary();
  }

  // Puts `database` in the dialog's slot, as the settings and the list would.
  void Select(const Database& database) {
    dialog.settings.location_slots[kSlot] = database.folder();
  }

  FaultInjectingDatabaseLibrary library{EngineDatabaseLibrary()};
  ScopedUse<DatabaseLibrary> use_library{library};
  RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  testing::CorrectionDialog dialog{kSlot};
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

    EXPECT_TRUE(dialog.RunCorrectionPass(true));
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

    EXPECT_FALSE(dialog.RunCorrectionPass(false));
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
  ASSERT_EQ(IsamFile::Open(PlatformFileLayer(), database.base(), PlayerFileLayout(), true, &reader),
            kIsamOk);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Messages{told::kOpenFailed});
  EXPECT_EQ(dialog.matched_count, 0);
  EXPECT_EQ(reader->Close(), kIsamOk);
  EXPECT_TRUE(SameRecords(database.Read(), records));
}

TEST_F(CorrectionPassesTest, ARefusedRewriteNamesItsRecordWholeAndKeepsEarlierCorrections) {
  // The failing match has a negative local_id and a display name that fills its 16 bytes; with
  // the longest local_id, -32768, that is the longest message the command shows, and it is
  // shown whole.
  const struct {
    std::vector<std::int16_t> local_ids;  // of the matches, in key order
    std::size_t failing;                  // the match whose rewrite the library refuses
    const char* message;
  } cases[] = {
      {{-20, -15, -10, -5},
       2,
       "Attempt to update player (-10: Quillon Ravensby) failed -- aborting update process"},
      {{-32768, 4, 9},
       0,
       "Attempt to update player (-32768: Quillon Ravensby) failed -- aborting update process"},
  };
  for (const auto& c : cases) {
    std::vector<PlayerRecord> records;
    for (std::size_t i = 0; i < c.local_ids.size(); ++i) {
      records.push_back(PlayerMatching(c.local_ids[i], CorrectionTable()[i]));
    }
    std::memcpy(records[c.failing].display_name, "Quillon Ravensbyx", kDisplayNameWidth);
    Database database("rewrite", records);
    Select(database);
    messages.shown.clear();
    library.Reset();
    library.FailCall(LibraryEntry::kRewriteRecord, static_cast<int>(c.failing) + 1, kLibraryError);

    dialog.OnMakeCorrections();

    EXPECT_EQ(messages.shown, Messages{c.message});
    EXPECT_TRUE(SameRecords(database.Read(),
                            CorrectedWhere(records, [&](std::size_t i) { return i < c.failing; })))
        << c.message;
    EXPECT_EQ(dialog.matched_count, static_cast<int>(c.failing));
  }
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
        want_shown = {"Attempt to update player (" + std::to_string(record.local_id.get()) + ": " +
                      std::string(display_name_text(record)) +
                      ") failed -- aborting update process"};
        corrected = failing.record - 1;
        break;
      }
      case LibraryEntry::kCloseFile:
        // The close's result is not used. A counting file the library kept open keeps the
        // exclusive open out; an applying pass has done all its work.
        want_shown = {failing.applying ? told::kSuccess : told::kOpenFailed};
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
