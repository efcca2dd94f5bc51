// The restore protocol over real player files, checked by its outcomes and the bytes: it
// writes player files only, restores only this database's backups, never passes over a newer
// backup it cannot read, never restores what the folder already holds, keeps what it replaces,
// and when it finishes a restore cut short discards nothing that no backup holds, also when the
// player files changed after the cut. Its durability order (R1 to R3 of restore_backup.h) over
// the calls recorded on the way, and the player files whole after a failure, two failures, a
// kill or a lost disk at any call.
#include "backups/restore_backup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/take_backup.h"
#include "backups/testing/player_files.h"
#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/testing/engine_player_file.h"

namespace qrv {
namespace {

using testing::Files;
using testing::FilesIn;
using testing::PlayerFilesIn;

constexpr std::int32_t kVersion = 11;

// Every file in `folder` and in the folders in it, by relative name.
Files Everything(const std::filesystem::path& folder) {
  Files all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all[std::filesystem::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

RestoreRequest Request(const std::string& database, std::int32_t version,
                       const std::string& named) {
  RestoreRequest request;
  request.database = database;
  request.identity.name = "zt2019";
  request.identity.version = version;
  request.named = named;
  return request;
}

// The names of `files`, for a failure's message.
std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files)
    names += name + " (" + std::to_string(bytes.size()) + ") ";
  return names;
}

// A path the outcome gives (joined the Windows way) as this platform's file system takes it.
std::filesystem::path Native(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return path;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A database folder zt2019 whose player file went through states A and B, each backed up before
// a correction (kFirst, kSecond), and now holds C.
class RestoreBackupTest : public ::testing::Test {
 protected:
  static constexpr const char* kFirst = "zt2019fix-backup-20240101-235959";
  static constexpr const char* kSecond = "zt2019fix-backup-20240102-080000";

  RestoreBackupTest() {
    std::filesystem::create_directories(path);
    WriteFile(path / "VER", std::string(1, static_cast<char>(kVersion)));
    Players(1);
    Backup(path, {2024, 1, 1, 23, 59, 59});
    state_a = PlayerFilesIn(path);
    Players(2);
    Backup(path, {2024, 1, 2, 8, 0, 0});
    state_b = PlayerFilesIn(path);
    Players(3);
    state_c = PlayerFilesIn(path);
    process.time = {2024, 1, 3, 10, 0, 0};
  }

  // The player file anew, with `count` records of their own.
  void Players(int count) {
    for (const auto& [name, bytes] : PlayerFilesIn(path)) std::filesystem::remove(path / name);
    ASSERT_EQ(testing::WritePlayerFile(
                  path.string(), testing::MakeRecords(count, 1, 1, static_cast<unsigned>(count))),
              kIsamOk);
  }
  void Backup(const std::filesystem::path& folder, const LocalTime& time) {
    process.time = time;
    BackupRequest request;
    request.database = folder.string();
    request.identity = {folder.filename().string(), kVersion};
    request.taken_before = kTakenBeforeCorrection;
    request.players_changed = 1;
    ASSERT_EQ(TakeBackup(PlatformFileLayer(), process, request).result, BackupResult::kTaken);
  }
  RestoreOutcome Restore(const std::string& named = "", FileLayer& files = PlatformFileLayer()) {
    process.time.second += 1;
    if (process.time.second >= 60) process.time = {2024, 1, 3, process.time.hour + 1, 0, 0};
    return RestoreBackup(files, process, Request(path.string(), kVersion, named));
  }
  std::filesystem::path Backup(const char* name) const { return path / name; }

  testing::TempFolder temp;
  const std::filesystem::path path = temp.path() / "zt2019";
  testing::FixedProcess process;
  Files state_a, state_b, state_c;
};

TEST_F(RestoreBackupTest, TakesTheNewestCorrectionBackupAndKeepsWhatItReplaces) {
  const RestoreOutcome outcome = Restore();
  ASSERT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  EXPECT_EQ(PlayerFilesIn(Native(outcome.kept)), state_c);
  EXPECT_EQ(outcome.files, 2u);
}

// The same backup again changes nothing and keeps nothing; the backup a restore kept is never
// taken without a name, but by name it undoes the restore.
TEST_F(RestoreBackupTest, NeverRestoresWhatTheFolderHoldsOrWhatARestoreKeptWithoutAName) {
  const RestoreOutcome first = Restore();
  ASSERT_EQ(first.result, RestoreResult::kRestored);
  const Files after_first = Everything(path);

  const RestoreOutcome again = Restore();
  EXPECT_EQ(again.result, RestoreResult::kAlreadyHolds);
  EXPECT_EQ(LastPathName(again.backup), kSecond);
  EXPECT_EQ(Everything(path), after_first);

  const RestoreOutcome undo = Restore(LastPathName(first.kept));
  ASSERT_EQ(undo.result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_c);
}

// What a backup's lists name, and whose backup it is, decide whether it is restored at all.
TEST_F(RestoreBackupTest, RefusesABackupThatNamesOtherFilesOrIsAnotherDatabases) {
  // A copy of kSecond that also lists VER, consistently in both lists.
  const std::filesystem::path forged = Backup("zt2019fix-backup-20240102-090000");
  std::filesystem::copy(Backup(kSecond), forged);
  WriteFile(forged / "VER", "\x0a");
  {
    std::ofstream(forged / "SHA256SUMS", std::ios::binary | std::ios::app)
        << std::string(64, 'e') << "  VER\n";
    std::string note = FilesIn(forged)["backup.txt"];
    note.replace(note.find("Sequence: 2"), 11, "Sequence: 9");
    WriteFile(forged / "backup.txt", note + "File: VER, 1 bytes\r\n");
  }
  const Files before = Everything(path);
  RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kUnsound) << outcome.backup << " " << outcome.path;
  EXPECT_EQ(outcome.problem, BackupProblem::kNotAPlayerFile);
  EXPECT_EQ(outcome.problem_file, "VER");
  EXPECT_EQ(Everything(path), before);
  std::filesystem::remove_all(forged);

  // Another database's backup copied in: League2020's, with its own name in its note.
  const std::filesystem::path league = temp.path() / "League2020";
  std::filesystem::create_directories(league);
  ASSERT_EQ(testing::WritePlayerFile(league.string(), testing::MakeRecords(5, 1, 1, 99)), kIsamOk);
  Backup(league, {2024, 1, 2, 9, 0, 0});
  const std::string league_backup = "zt2019fix-backup-20240102-090000";
  std::filesystem::copy(league / league_backup, path / league_backup);
  // Its sequence is League2020's own, which may well be above this folder's.
  std::string league_note = FilesIn(path / league_backup)["backup.txt"];
  league_note.replace(league_note.find("Sequence: 1"), 11, "Sequence: 9");
  WriteFile(path / league_backup / "backup.txt", league_note);
  const Files with_copy = Everything(path);
  for (const std::string& named : {std::string(), league_backup}) {
    outcome = Restore(named);
    EXPECT_EQ(outcome.result, RestoreResult::kOtherDatabase) << named;
    EXPECT_EQ(NoteDatabase(outcome.note).name, "League2020");
    EXPECT_EQ(Everything(path), with_copy) << named;
  }
  std::vector<CheckedBackup> listed;
  ASSERT_EQ(ListBackups(PlatformFileLayer(), path.string(), CheckDepth::kLengths,
                        {"zt2019", kVersion}, &listed),
            FileResult::kOk);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, league_backup);
  EXPECT_TRUE(listed[0].check.other_database);
  EXPECT_FALSE(listed[0].check.sound());
  EXPECT_FALSE(listed[1].check.other_database);

  // A version-11 backup in a folder that now holds a version-10 database is another one's.
  std::filesystem::remove_all(path / league_backup);
  outcome = RestoreBackup(PlatformFileLayer(), process, Request(path.string(), 10, kFirst));
  EXPECT_EQ(outcome.result, RestoreResult::kOtherDatabase);
  // A folder of a similar name is no prefix match: zt2019b's backup named in zt2019 is refused.
  const std::filesystem::path similar = temp.path() / "zt2019b";
  std::filesystem::create_directories(similar);
  std::filesystem::copy(Backup(kFirst), similar / kFirst);
  outcome = Restore((similar / kFirst).string());
  EXPECT_EQ(outcome.result, RestoreResult::kNotInDatabaseFolder);
  EXPECT_EQ(PlayerFilesIn(path), state_c);
}

// A damaged note in the newest backup stops the unnamed restore, naming it; a restore that
// names a sound backup is not blocked by it.
TEST_F(RestoreBackupTest, NeverPassesOverANewerBackupItCannotRead) {
  const std::filesystem::path newest = Backup("zt2019fix-backup-20240102-120000");
  std::filesystem::copy(Backup(kSecond), newest);
  const std::string note = FilesIn(newest)["backup.txt"];
  const struct {
    const char* what;
    std::string note;
  } damages[] = {
      {"a blank line added", note + "\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF" + note},
      {"no sequence",
       note.substr(0, note.find("Sequence")) + note.substr(note.find("Taken before"))},
      {"a sequence of 19 digits",
       [&] {
         std::string n = note;
         n.replace(n.find("Sequence: 2"), 11, "Sequence: 1000000000000000000");
         return n;
       }()},
      {"longer than a note can be", note + std::string(kLargestNote, 'x')},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    WriteFile(newest / "backup.txt", d.note);
    const Files before = Everything(path);
    const RestoreOutcome outcome = Restore();
    EXPECT_EQ(outcome.result, RestoreResult::kNoteUnreadable);
    EXPECT_EQ(Native(outcome.path), newest / "backup.txt");
    EXPECT_EQ(Everything(path), before);
  }
  // A note that is a folder is damaged too, and blocks neither a named restore nor a backup.
  std::filesystem::remove(newest / "backup.txt");
  std::filesystem::create_directories(newest / "backup.txt");
  EXPECT_EQ(Restore().result, RestoreResult::kNoteUnreadable);
  EXPECT_EQ(Restore(kFirst).result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_a);
  // Nor does an oversized note block the correction's backup: it only gives no sequence.
  std::filesystem::remove_all(newest / "backup.txt");
  WriteFile(newest / "backup.txt", note + std::string(kLargestNote, 'x'));
  Backup(path, {2024, 1, 4, 0, 0, 0});
}

TEST_F(RestoreBackupTest, RefusesBeforeAnythingChangesWhereTheNextSequenceWouldOverflow) {
  std::string note = FilesIn(Backup(kSecond))["backup.txt"];
  note.replace(note.find("Sequence: 2"), 11, "Sequence: " + std::to_string(kLastSequence));
  WriteFile(Backup(kSecond) / "backup.txt", note);
  const Files before = Everything(path);
  const RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kCannotKeep);
  EXPECT_EQ(outcome.keep.result, BackupResult::kSequenceExhausted);
  EXPECT_EQ(Everything(path), before);
}

// Player files named in capitals back up, check out and restore by their own names; a journal
// is removed by the restore and kept in the backup of what it replaced.
TEST_F(RestoreBackupTest, RestoresFilesOfAnyCaseAndKeepsAJournal) {
  // Names as a game that writes them in capitals leaves them (the same file on Windows).
  auto capitals = [&] {
    for (const char* name : {"qrvplyr.dat", "qrvplyr.idx"}) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::filesystem::rename(path / name, path / upper);
    }
  };
  capitals();
  WriteFile(path / "QRVPLYR.JNL", "a journal");
  const Files upper_state = PlayerFilesIn(path);
  Backup(path, {2024, 1, 2, 9, 0, 0});
  Players(4);
  capitals();
  WriteFile(path / "QRVPLYR.JNL", "another journal");
  const Files replaced = PlayerFilesIn(path);

  RestoreOutcome outcome = Restore("zt2019fix-backup-20240102-090000");
  ASSERT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_TRUE(PlayerFilesIn(path) == upper_state)
      << Names(PlayerFilesIn(path)) << "/ " << Names(upper_state);
  EXPECT_EQ(PlayerFilesIn(Native(outcome.kept)), replaced);

  // A backup whose lists name only the data file is refused.
  std::filesystem::remove(Backup(kSecond) / "qrvplyr.idx");
  std::string manifest = FilesIn(Backup(kSecond))["SHA256SUMS"];
  manifest.erase(manifest.find('\n') + 1);
  WriteFile(Backup(kSecond) / "SHA256SUMS", manifest);
  std::string note = FilesIn(Backup(kSecond))["backup.txt"];
  note.erase(note.find("File: qrvplyr.idx"));
  WriteFile(Backup(kSecond) / "backup.txt", note);
  outcome = Restore(kSecond);
  EXPECT_EQ(outcome.result, RestoreResult::kUnsound);
  EXPECT_EQ(outcome.problem, BackupProblem::kNoIndexFile);
}

TEST_F(RestoreBackupTest, RefusesAFolderUnderAPlayerFilesNameAndAnUnreadableCommitNote) {
  std::filesystem::remove(path / "qrvplyr.idx");
  std::filesystem::create_directories(path / "qrvplyr.idx");
  const Files before = Everything(path);
  RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kPlayerFileIsAFolder);
  EXPECT_EQ(Everything(path), before);
  std::filesystem::remove_all(path / "qrvplyr.idx");

  WriteFile(path / kRestoreCommitName, "not a commit note");
  WriteFile(path / (std::string(kRestoreCopyPrefix) + "qrvplyr.dat"), "a copy");
  const Files with_note = Everything(path);
  outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kCommitUnreadable);
  EXPECT_EQ(Everything(path), with_note);  // every file kept, the copy too
  EXPECT_TRUE(RestorePending(PlatformFileLayer(), path.string()));
}

#ifndef _WIN32
// Paths longer than Windows takes are told as such, before anything is made; a commit note that
// cannot be read for the length of its path is never taken for a restore cut short. (POSIX
// only: Windows itself refuses to lay down the fixture.)
TEST_F(RestoreBackupTest, APathTooLongIsToldAsSuchAndChangesNothing) {
  std::filesystem::path deep = temp.path();
  while (deep.string().size() < 235) deep /= "deeper-folder";
  const std::filesystem::path database = deep / "zt2019";
  std::filesystem::create_directories(deep);
  std::filesystem::copy(path, database, std::filesystem::copy_options::recursive);
  const Files before = Everything(database);

  BackupRequest request;
  request.database = database.string();
  request.identity = {"zt2019", kVersion};
  request.taken_before = kTakenBeforeCorrection;
  const BackupOutcome backup = TakeBackup(PlatformFileLayer(), process, request);
  EXPECT_EQ(backup.result, BackupResult::kPathTooLong);
  const RestoreOutcome restore =
      RestoreBackup(PlatformFileLayer(), process, Request(database.string(), kVersion, ""));
  EXPECT_EQ(restore.result, RestoreResult::kPathTooLong);
  EXPECT_GT(restore.path.size(), kLongestFilePath);
  EXPECT_FALSE(RestorePending(PlatformFileLayer(), database.string()));
  EXPECT_EQ(Everything(database), before);
}
#endif

// A restore cut short at every call: the player files whole until the commit; then the player
// files changed as a season played since would change them, then the next restore: no byte that
// was in a player file before, between or after is lost unless a backup holds it, the backup's
// files end up in place, and a restore after that works. The cut is a kill (natively, a death
// test: the child dies at call n) or the disk lost from call n on (also under Wine): after
// either, nothing more of that run reaches the disk.
TEST_F(RestoreBackupTest, ACutAtAnyCallThenAChangeLosesNothing) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const Files pristine = Everything(path);
  long calls = 0;
  {
    testing::TempFolder scratch;
    std::filesystem::copy(path, scratch.path() / "zt2019",
                          std::filesystem::copy_options::recursive);
    FaultPlan plan;
    FaultyFileLayer counting(PlatformFileLayer(), plan);
    ASSERT_EQ(RestoreBackup(counting, process,
                            Request((scratch.path() / "zt2019").string(), kVersion, ""))
                  .result,
              RestoreResult::kRestored);
    calls = plan.calls();
  }
  ASSERT_GT(calls, 40);
  const std::string season = "the files as a season played since left them";
#ifdef _WIN32
  const bool kinds[] = {false};
#else
  const bool kinds[] = {true, false};
#endif
  for (const bool kill : kinds) {
    for (long n = 1; n <= calls; ++n) {
      const std::string what =
          (kill ? "killed at call " : "the disk lost from call ") + std::to_string(n);
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
      for (const auto& [name, bytes] : pristine) {
        std::filesystem::create_directories((path / name).parent_path());
        WriteFile(path / name, bytes);
      }
      if (kill) {
#ifndef _WIN32
        EXPECT_EXIT(
            {
              FaultyFileLayer killing(PlatformFileLayer(), n, FaultyFileLayer::Fault::kExit);
              RestoreBackup(killing, process, Request(path.string(), kVersion, ""));
              std::_Exit(0);
            },
            ::testing::ExitedWithCode(FaultyFileLayer::kFaultExitStatus), "")
            << what;
#endif
      } else {
        FaultPlan lost(n, FaultPlan::Mode::kPersistent);
        FaultyFileLayer faulty(PlatformFileLayer(), lost);
        RestoreBackup(faulty, process, Request(path.string(), kVersion, ""));
        EXPECT_EQ(faulty.Leaks(), "") << what;
      }
      // Before the commit, or once its note is removed, the player files are whole: as they
      // were, or the backup's.
      const bool pending = RestorePending(PlatformFileLayer(), path.string());
      if (!pending) {
        const Files now = PlayerFilesIn(path);
        EXPECT_TRUE(now == state_c || now == state_b) << what;
      }
      // Each player file changed, as a season played since would change it. What it held until
      // then is the restore's to keep only where the restore is pending: otherwise the season
      // replaced it, not the restore.
      std::set<std::string> must_survive;
      for (const auto& [name, bytes] : PlayerFilesIn(path)) {
        if (pending) must_survive.insert(bytes);
        WriteFile(path / name, bytes + season);
        must_survive.insert(bytes + season);
      }

      const RestoreOutcome next = Restore();
      EXPECT_TRUE(next.result == RestoreResult::kRestored ||
                  next.result == RestoreResult::kFinished)
          << what << ": " << static_cast<int>(next.result);
      EXPECT_EQ(PlayerFilesIn(path), state_b) << what;
      // Every version seen is in the folder or one of its backups.
      std::set<std::string> held;
      for (const auto& [name, bytes] : Everything(path)) held.insert(bytes);
      for (const std::string& bytes : must_survive) {
        EXPECT_TRUE(held.count(bytes) != 0) << what << ": a player file's bytes were lost";
      }
      EXPECT_FALSE(RestorePending(PlatformFileLayer(), path.string())) << what;
      // And the next restore works, leaving nothing behind but the player files.
      EXPECT_EQ(Restore(kFirst).result, RestoreResult::kRestored) << what;
      EXPECT_EQ(PlayerFilesIn(path), state_a) << what;
      EXPECT_EQ(FilesIn(path).size(), 3u) << what;  // VER and the two player files
    }
  }
}

// Whether `call` replaces or removes a player file of the database folder `folder`.
bool ChangesAPlayerFile(const RecordingFileLayer::Call& call, const std::string& folder) {
  using Op = RecordingFileLayer::Op;
  auto in_folder = [&](const std::string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path.find_first_of("\\/", folder.size() + 1) == std::string::npos &&
           IsPlayerFileName(path.substr(folder.size() + 1));
  };
  return (call.op == Op::kRename && in_folder(call.to)) ||
         ((call.op == Op::kRemove || call.op == Op::kRename) && in_folder(call.path));
}

// R1 to R3 over the calls that one restore makes, in a folder where a rewrite cut short left a
// journal, which the restore removes (and keeps).
TEST_F(RestoreBackupTest, KeepsTheDurabilityOrder) {
  using Call = RecordingFileLayer::Call;
  using Op = RecordingFileLayer::Op;
  WriteFile(path / "qrvplyr.jnl", "a journal");
  RecordingFileLayer recording(PlatformFileLayer());
  const RestoreOutcome outcome = Restore("", recording);
  ASSERT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(Native(outcome.kept))["qrvplyr.jnl"], "a journal");
  const std::vector<Call>& calls = recording.calls();
  const std::string folder = path.string();
  const std::string commit = JoinPath(folder, kRestoreCommitName);
  auto first = [&](auto wanted) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (wanted(calls[i])) return i;
    }
    return calls.size();
  };
  auto last = [&](auto wanted) {
    for (std::size_t i = calls.size(); i-- > 0;) {
      if (wanted(calls[i])) return i;
    }
    return calls.size();
  };
  const std::size_t first_change =
      first([&](const Call& c) { return ChangesAPlayerFile(c, folder); });
  const std::size_t last_change =
      last([&](const Call& c) { return ChangesAPlayerFile(c, folder); });
  ASSERT_LT(first_change, calls.size());

  // R1: the kept backup published and made durable, and every copy synced, before.
  const std::size_t published =
      first([&](const Call& c) { return c.op == Op::kRename && c.to == outcome.kept; });
  ASSERT_LT(published, first_change);
  EXPECT_EQ(calls[published + 1].op, Op::kSyncFolderOf);
  EXPECT_EQ(calls[published + 1].path, outcome.kept);
  for (const char* name : {"qrvplyr.dat", "qrvplyr.idx"}) {
    const std::string copy = JoinPath(folder, std::string(kRestoreCopyPrefix) + name);
    EXPECT_LT(first([&](const Call& c) { return c.op == Op::kSync && c.path == copy; }),
              first_change)
        << name;
    EXPECT_LT(first([&](const Call& c) { return c.op == Op::kSyncFolderOf && c.path == copy; }),
              first_change)
        << name;
  }
  // R2: the commit note renamed into place and made durable before the first replacement.
  const std::size_t committed =
      first([&](const Call& c) { return c.op == Op::kRename && c.to == commit; });
  ASSERT_LT(committed + 1, first_change);
  EXPECT_EQ(calls[committed + 1].op, Op::kSyncFolderOf);
  EXPECT_EQ(calls[committed + 1].path, commit);
  // R3: each change made durable before the next, the note removed after the last, and its
  // removal made durable last of all.
  for (std::size_t i = first_change; i <= last_change; ++i) {
    if (!ChangesAPlayerFile(calls[i], folder)) continue;
    EXPECT_EQ(calls[i + 1].op, Op::kSyncFolderOf) << Describe(calls[i]);
  }
  const std::size_t removed =
      last([&](const Call& c) { return c.op == Op::kRemove && c.path == commit; });
  ASSERT_LT(last_change, removed);
  EXPECT_EQ(removed + 2, calls.size());
  EXPECT_EQ(calls.back().op, Op::kSyncFolderOf);
  EXPECT_EQ(calls.back().path, commit);
}

// The folder of RestoreBackupTest, put back as it was before each run of a sweep, and the
// number of calls that a clean restore of it makes (counted on a copy).
class RestoreFaultTest : public RestoreBackupTest {
 protected:
  RestoreFaultTest() : pristine(Everything(path)), second(FilesIn(Backup(kSecond))) {
    testing::TempFolder scratch;
    std::filesystem::copy(path, scratch.path() / "zt2019",
                          std::filesystem::copy_options::recursive);
    FaultPlan counting;
    FaultyFileLayer files(PlatformFileLayer(), counting);
    EXPECT_EQ(
        RestoreBackup(files, process, Request((scratch.path() / "zt2019").string(), kVersion, ""))
            .result,
        RestoreResult::kRestored);
    calls = counting.calls();
  }

  // State C and its two backups.
  void Reset() {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    for (const auto& [name, bytes] : pristine) {
      std::filesystem::create_directories((path / name).parent_path());
      WriteFile(path / name, bytes);
    }
  }

  // After a restore that met a fault: the player files as they were, or the backup's (once
  // the commit note stands, after the next restore has finished it); the backup untouched;
  // and the next restore and the next correction's backup work.
  void ExpectWholeAndTheNextRunsWork(const RestoreOutcome& outcome, const std::string& what) {
    const bool committed = RestorePending(PlatformFileLayer(), path.string());
    if (outcome.result == RestoreResult::kRestored) {
      EXPECT_FALSE(committed) << what;
      EXPECT_EQ(PlayerFilesIn(path), state_b) << what;
    } else if (!committed) {
      EXPECT_EQ(PlayerFilesIn(path), state_c) << what << ": " << static_cast<int>(outcome.result);
    } else {
      EXPECT_EQ(outcome.result, RestoreResult::kCutShort) << what;
      EXPECT_EQ(Restore().result, RestoreResult::kFinished) << what;
      EXPECT_EQ(PlayerFilesIn(path), state_b) << what;
    }
    EXPECT_EQ(FilesIn(Backup(kSecond)), second) << what;
    const RestoreOutcome next = Restore(kFirst);
    EXPECT_EQ(next.result, RestoreResult::kRestored) << what;
    EXPECT_EQ(PlayerFilesIn(path), state_a) << what;
    EXPECT_EQ(FilesIn(path).size(), 3u) << what;  // VER and the player files
    BackupRequest request;
    request.database = path.string();
    request.identity = {"zt2019", kVersion};
    request.taken_before = kTakenBeforeCorrection;
    process.time.minute += 1;
    EXPECT_EQ(TakeBackup(PlatformFileLayer(), process, request).result, BackupResult::kTaken)
        << what;
  }

  const Files pristine;
  const Files second;  // the backup restored
  long calls = 0;
};

// Every call of a restore failing once, instead of taking effect or after it, and every call
// failing from one on (a lost disk, when the clean-up fails too).
TEST_F(RestoreFaultTest, AFailureAtAnyCallLeavesThePlayerFilesWholeAndTheNextRunsWork) {
  ASSERT_GT(calls, 40);
  for (const SweptFault& fault : kSweptFaults) {
    for (long n = 1; n <= calls; ++n) {
      const std::string what = "call " + std::to_string(n) + " failing " + fault.what;
      Reset();
      FaultPlan plan(n, fault.mode);
      FaultyFileLayer faulty(PlatformFileLayer(), plan, fault.fault);
      const RestoreOutcome outcome = Restore("", faulty);
      ASSERT_TRUE(faulty.faulted()) << what;
      EXPECT_EQ(faulty.Leaks(), "") << what;
      ExpectWholeAndTheNextRunsWork(outcome, what);
    }
  }
}

// Two calls of one run failing, the second among the few that follow the first (the clean-up
// or the finishing after it), refused as a file in use is on Windows: the same holds.
TEST_F(RestoreFaultTest, TwoFailuresInOneRunLeaveThePlayerFilesWhole) {
  constexpr long kFollowing = 3;
  for (long n = 1; n <= calls; ++n) {
    for (long m = n + 1; m <= n + kFollowing; ++m) {
      const std::string what =
          "calls " + std::to_string(n) + " and " + std::to_string(m) + " refused";
      Reset();
      FaultPlan plan(n);
      plan.AlsoFail(m);
      FaultyFileLayer faulty(PlatformFileLayer(), plan);
      faulty.failure = FileResult::kLocked;
      const RestoreOutcome outcome = Restore("", faulty);
      EXPECT_EQ(faulty.Leaks(), "") << what;
      ExpectWholeAndTheNextRunsWork(outcome, what);
    }
  }
}

}  // namespace
}  // namespace qrv
