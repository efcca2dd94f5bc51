// The backup step of the correction command over real keyed files: when a backup is taken,
// what it holds (copies, manifest, note, changes.txt), how it is named and ordered, and that a
// backup failing at any step ends the command before anything is written.
#include "corrections/correction_backup.h"
#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "backups/testing/test_backups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
#include "platform/testing/recording_file_layer.h"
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

// The backup folders in `folder`, and the partial ones.
std::vector<std::string> BackupsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kBackupFolderPrefix, 0) == 0 || name.rfind(kPartialFolderPrefix, 0) == 0) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

  void Select(const Database& database) {
    dialog.settings.location_slots[kSlot] = database.folder();
  }

  testing::FaultInjectingDatabaseLibrary library{EngineDatabaseLibrary()};
  ScopedUse<DatabaseLibrary> use_library{library};
  testing::RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  FaultPlan plan;
  FaultyFileLayer files{PlatformFileLayer(), plan};
  ScopedUse<FileLayer> use_files{files};
  testing::FixedProcess process;
  ScopedUse<Process> use_process{process};
  testing::CorrectionDialog dialog{kSlot};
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
  ASSERT_EQ(BackupsIn(database.path()), std::vector<std::string>{kBackupName});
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

  // changes.txt: a header on how to undo, then qrvdb scan's report of the three matches, the
  // corrected one too, in CR LF lines.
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
  EXPECT_EQ(changes.rfind("3 matching records\r\n"), changes.size() - 20);
  EXPECT_NE(changes.find("\r\nPlayer 2 (player ", report), std::string::npos);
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
    EXPECT_EQ(BackupsIn(database.path()).size(), c.backups);

    // A rerun over what the first run left finds nothing to change: no further backup.
    messages.shown.clear();
    dialog.OnMakeCorrections();
    EXPECT_EQ(messages.shown, Shown{c.message});
    EXPECT_EQ(BackupsIn(database.path()).size(), c.backups);
  }
}

TEST_F(CorrectionBackupTest, ANameThatIsTakenIsNeverReused) {
  Database database("zt2019", Players());
  const std::string name = kBackupName;
  std::filesystem::create_directories(database.path() / name);
  std::ofstream(database.path() / name / "qrvplyr.dat", std::ios::binary) << "an older backup";
  std::filesystem::create_directories(database.path() / (name + "-2"));
  std::ofstream(database.path() / (name + "-3"), std::ios::binary) << "a file of that name";
  Select(database);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Shown{told::kSuccess});
  EXPECT_EQ(BackupsIn(database.path()),
            (std::vector<std::string>{name, name + "-2", name + "-3", name + "-4"}));
  EXPECT_EQ(FilesIn(database.path() / name), (Files{{"qrvplyr.dat", "an older backup"}}));
  EXPECT_TRUE(std::filesystem::is_empty(database.path() / (name + "-2")));
  EXPECT_EQ(FilesIn(database.path() / (name + "-4")).size(), 5u);
}

// A thousand names are tried for the second: the thousandth is taken when it is the only one
// left, and with that one taken too the backup fails and nothing is corrected.
TEST_F(CorrectionBackupTest, TheThousandthNameIsTheLastOneTried) {
  const std::vector<PlayerRecord> records = Players();
  Database database("zt2019", records);
  const std::string name = kBackupName;
  std::filesystem::create_directories(database.path() / name);
  for (int n = 2; n < 1000; ++n) {
    std::filesystem::create_directories(database.path() / (name + "-" + std::to_string(n)));
  }
  Select(database);

  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Shown{told::kSuccess});
  EXPECT_EQ(FilesIn(database.path() / (name + "-1000")).size(), 5u);

  Database full("full", records);
  std::filesystem::create_directories(full.path() / name);
  for (int n = 2; n <= 1000; ++n) {
    std::filesystem::create_directories(full.path() / (name + "-" + std::to_string(n)));
  }
  Select(full);
  messages.shown.clear();

  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown,
            Shown{std::string(told::kBackupFailed) + "\n" + told::kNoFreeBackupName});
  EXPECT_FALSE(std::filesystem::exists(full.path() / (name + "-1001")));
  EXPECT_TRUE(SameRecords(full.Read(), records));
}

// Every call that the backup makes failing once, instead of taking effect or after it (a
// copy written whose sync then failed), and every call failing from one on (a lost disk): the
// message, no trace of the backup, no exclusive open, and the database as it was. The calls
// are those of a clean run, but for the version files that each pass reads.
TEST_F(CorrectionBackupTest, ABackupFailingAtAnyStepEndsTheCommandBeforeAnyWrite) {
  const std::vector<PlayerRecord> records = Players();
  std::vector<long> backup_calls;
  {
    Database database("clean", records);
    Select(database);
    RecordingFileLayer recording(PlatformFileLayer());
    ScopedUse<FileLayer> use_recording{recording};
    dialog.OnMakeCorrections();
    ASSERT_EQ(messages.shown, Shown{told::kSuccess});
    for (std::size_t i = 0; i < recording.calls().size(); ++i) {
      const std::string& path = recording.calls()[i].path;
      if (path.size() < 4 || path.compare(path.size() - 4, 4, "\\VER") != 0) {
        backup_calls.push_back(static_cast<long>(i) + 1);
      }
    }
    // Listed, partial folder made, two files copied, changes, note and manifest written,
    // renamed: each several calls.
    ASSERT_GE(backup_calls.size(), 30u);
  }
  for (const SweptFault& fault : kSweptFaults) {
    for (const long n : backup_calls) {
      Database database("sweep", records);
      const Files before = FilesIn(database.path());
      Select(database);
      messages.shown.clear();
      library.Reset();
      FaultPlan sweep_plan(n, fault.mode);
      FaultyFileLayer faulty(PlatformFileLayer(), sweep_plan, fault.fault);
      ScopedUse<FileLayer> use_faulty{faulty};

      dialog.OnMakeCorrections();
      const std::string what = "call " + std::to_string(n) + " failing " + fault.what;
      ASSERT_TRUE(faulty.faulted()) << what;
      ASSERT_EQ(messages.shown.size(), 1u) << what;
      // The first line as it always was; the second says why, on one line.
      const std::string first = std::string(told::kBackupFailed) + "\n";
      EXPECT_EQ(messages.shown[0].substr(0, first.size()), first) << what;
      EXPECT_EQ(messages.shown[0].find('\n', first.size()), std::string::npos) << what;
      EXPECT_EQ(library.call_count(LibraryEntry::kOpenFile), 1) << what;  // counting only
      EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0) << what;
      EXPECT_TRUE(library.open_files().empty()) << what;
      EXPECT_EQ(faulty.Leaks(), "") << what;
      EXPECT_TRUE(SameRecords(database.Read(), records)) << what;
      // Once the disk is lost the clean-up fails too: a partial folder may stay, which the
      // next backup clears away, or, lost after its rename, the whole backup. Nothing else.
      std::vector<std::string> left = BackupsIn(database.path());
      if (fault.mode == FaultPlan::Mode::kPersistent && left.size() == 1) {
        if (left[0].rfind(kBackupFolderPrefix, 0) == 0) {
          EXPECT_TRUE(CheckBackup(PlatformFileLayer(), (database.path() / left[0]).string(),
                                  CheckDepth::kWhole, testing::kAnyDatabase)
                          .sound())
              << what;
        }
        std::filesystem::remove_all(database.path() / left[0]);
        left.clear();
      }
      EXPECT_TRUE(left.empty()) << what << ": " << (left.empty() ? "" : left[0]);
      EXPECT_EQ(FilesIn(database.path()), before) << what;
    }
  }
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
    Select(database);
    library.Reset();
    library.FailCalls(counting, kLibraryError);
    FaultyFileLayer files_counted(PlatformFileLayer(), counting);
    ScopedUse<FileLayer> use_files_counted{files_counted};
    ScopedUse<DatabaseLibrary> use_noted{noted};
    dialog.OnMakeCorrections();
    ASSERT_EQ(messages.shown, Shown{told::kSuccess});
  }
  ASSERT_GT(noted.first_rewrite, 40);  // the counting pass's walk and the backup's calls
  for (long n = 1; n < noted.first_rewrite; ++n) {
    const std::string what = "call " + std::to_string(n);
    Database database("sweep", records);
    Select(database);
    messages.shown.clear();
    FaultPlan plan(n);
    library.Reset();
    library.FailCalls(plan, kLibraryError);
    FaultyFileLayer faulty(PlatformFileLayer(), plan);
    ScopedUse<FileLayer> use_faulty{faulty};

    dialog.OnMakeCorrections();
    library.FailCalls(counting, kLibraryError);  // off the plan of this run before it ends
    ASSERT_TRUE(plan.faulted()) << what;
    EXPECT_EQ(faulty.Leaks(), "") << what;
    EXPECT_EQ(messages.shown.size(), 1u) << what;
    if (messages.shown == Shown{told::kSuccess}) continue;  // a failure nothing depends on
    EXPECT_EQ(library.call_count(LibraryEntry::kRewriteRecord), 0) << what;
    EXPECT_TRUE(SameRecords(database.Read(), records)) << what;
    EXPECT_EQ(library.open_files().size(), noted.closes.count(n)) << what;
    for (const std::string& left : BackupsIn(database.path())) {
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

// Rules B1 to B5 of correction_backup.h over the calls that one backup makes, in a folder that
// a backup cut short left a partial folder in.
TEST_F(CorrectionBackupTest, KeepsThePublishingOrder) {
  using Call = RecordingFileLayer::Call;
  using Op = RecordingFileLayer::Op;
  Database database("zt2019", Players());
  const std::string folder = database.folder();
  std::filesystem::create_directories(database.path() / "zt2019fix-partial-20240305-091400");
  std::ofstream(database.path() / "zt2019fix-partial-20240305-091400" / "qrvplyr.dat") << "half";
  RecordingFileLayer recording(PlatformFileLayer());
  const BackupOutcome outcome =
      testing::TakeBackupOf(recording, process, folder, kTakenBeforeCorrection, 2, "report\n");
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
  EXPECT_FALSE(std::filesystem::exists(database.path() / "zt2019fix-partial-20240305-091400"));
}

// A partial folder left by a backup cut short is never taken for a backup, and the next
// backup clears it away.
TEST_F(CorrectionBackupTest, APartialBackupLeftBehindIsClearedByTheNext) {
  Database database("zt2019", Players());
  const std::filesystem::path partial = database.path() / "zt2019fix-partial-20240305-091400";
  std::filesystem::create_directories(partial);
  std::ofstream(partial / "qrvplyr.dat", std::ios::binary) << "half";
  Select(database);

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Shown{told::kSuccess});
  EXPECT_EQ(BackupsIn(database.path()), std::vector<std::string>{kBackupName});
}

// The order of backups is their sequence, whatever the clock said: a backup taken after the
// clock was set back still comes out newest.
TEST_F(CorrectionBackupTest, ABackupTakenAfterTheClockWasSetBackIsTheNewest) {
  const CorrectionRule& rule = CorrectionTable()[5];
  Database database("db", {PlayerMatching(1, rule)});
  Select(database);
  dialog.OnMakeCorrections();
  // The database changes again (a player imported), and the clock goes back a year.
  const PlayerRecord imported = PlayerMatching(2, rule);
  ASSERT_EQ(LoadIsamRecords(PlatformFileLayer(), database.base(), PlayerFileLayout(),
                            reinterpret_cast<const std::uint8_t*>(&imported), sizeof imported),
            kIsamOk);
  process.time.year -= 1;
  messages.shown.clear();
  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Shown{told::kSuccess});

  std::vector<CheckedBackup> backups;
  ASSERT_EQ(ListBackups(PlatformFileLayer(), database.folder(), CheckDepth::kWhole,
                        testing::kAnyDatabase, &backups),
            FileResult::kOk);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].name, "zt2019fix-backup-20230305-091502");
  EXPECT_EQ(backups[0].check.note.sequence, 2);
  EXPECT_EQ(backups[1].name, kBackupName);
  EXPECT_EQ(backups[1].check.note.sequence, 1);
  EXPECT_TRUE(backups[0].check.sound() && backups[1].check.sound());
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
  EXPECT_TRUE(BackupsIn(database.path()).empty());
  EXPECT_TRUE(SameRecords(database.Read(), records));

  Database corrected("corrected", CorrectedWhere(records, [](std::size_t) { return true; }));
  std::ofstream(corrected.path() / "zt2019fix-restore-commit.txt", std::ios::binary) << "cut";
  Select(corrected);
  messages.shown.clear();
  dialog.OnMakeCorrections();
  EXPECT_EQ(messages.shown, Shown{std::string(told::kSuccess) + "\n" + told::kRestorePending});
}

// A layer on which the data file is read-only, as Windows refuses every writer of it.
class ReadOnlyDataFile final : public FileLayerWrapper {
 public:
  using FileLayerWrapper::FileLayerWrapper;
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    const std::string name = path;
    if (access == FileAccess::kReadWriteExclusive && name.size() >= 12 &&
        name.compare(name.size() - 12, 12, "\\qrvplyr.dat") == 0) {
      *handle = kNoFileHandle;
      return FileResult::kDenied;
    }
    return inner().Open(path, access, handle);
  }
};

// A data file that cannot be written now is told as the applying pass would tell it, and before
// any backup: every try would otherwise leave one more backup of the same files.
TEST_F(CorrectionBackupTest, AReadOnlyDataFileEndsTheCommandBeforeAnyBackup) {
  const std::vector<PlayerRecord> records = Players();
  Database database("readonly", records);
  Select(database);
  ReadOnlyDataFile read_only(PlatformFileLayer());
  ScopedUse<FileLayer> use{read_only};

  dialog.OnMakeCorrections();

  EXPECT_EQ(messages.shown, Shown{told::kOpenFailed});
  EXPECT_EQ(dialog.matched_count, 0);
  EXPECT_TRUE(BackupsIn(database.path()).empty());
  EXPECT_TRUE(SameRecords(database.Read(), records));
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
  EXPECT_TRUE(BackupsIn(database.path()).empty());
  EXPECT_TRUE(SameRecords(database.Read(), records));
}

TEST(BackupFolderName, OrdersByTimeThenAttempt) {
  EXPECT_EQ(BackupFolderName({2019, 1, 2, 3, 4, 5}, 1), "zt2019fix-backup-20190102-030405");
  EXPECT_EQ(BackupFolderName({2019, 1, 2, 3, 4, 5}, 12), "zt2019fix-backup-20190102-030405-12");
  const char* in_order[] = {
      "zt2019fix-backup-20190102-030405",    "ZT2019FIX-BACKUP-20190102-030405-2",
      "zt2019fix-backup-20190102-030405-10", "zt2019fix-backup-20190102-030406",
      "zt2019fix-backup-20200101-000000",
  };
  for (std::size_t i = 0; i + 1 < std::size(in_order); ++i) {
    EXPECT_TRUE(IsBackupFolderName(in_order[i])) << in_order[i];
    EXPECT_TRUE(BackupFolderTakenBefore(in_order[i], in_order[i + 1])) << in_order[i];
    EXPECT_FALSE(BackupFolderTakenBefore(in_order[i + 1], in_order[i])) << in_order[i];
  }
  for (const char* other :
       {"zt2019fix-backup-2019012-030405", "zt2019fix-backup-20190102-030405-",
        "zt2019fix-backup-20190102-030405-1", "zt2019fix-backup-20190102-030405-02",
        "zt2019fix-backup-20190102_030405", "zt2019fix-backup-20190102-030405x",
        "backup-20190102-030405"}) {
    EXPECT_FALSE(IsBackupFolderName(other)) << other;
  }
}

}  // namespace
}  // namespace qrv
