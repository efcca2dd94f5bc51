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
#include <sstream>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/take_backup.h"
#include "backups/testing/player_file_calls.h"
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

using testing::ChangesAPlayerFile;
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
  // As both programs tell it: from the disk.
  if (IdentifyDatabase(PlatformFileLayer(), database, version, &request.identity) !=
      FileResult::kOk) {
    request.identity = {"zt2019", version, ""};
  }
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
    ASSERT_EQ(IdentifyDatabase(PlatformFileLayer(), folder.string(), kVersion, &request.identity),
              FileResult::kOk);
    request.kind = BackupKind::kCorrection;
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
  outcome = Restore(league_backup);
  EXPECT_EQ(outcome.result, RestoreResult::kOtherDatabase);
  EXPECT_EQ(NoteDatabase(outcome.note).name, "League2020");
  EXPECT_EQ(Everything(path), with_copy);
  std::vector<CheckedBackup> listed;
  ASSERT_EQ(ListBackups(PlatformFileLayer(), path.string(), CheckDepth::kLengths,
                        Request(path.string(), kVersion, "").identity, &listed),
            FileResult::kOk);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, league_backup);
  EXPECT_EQ(listed[0].check.origin, BackupOrigin::kOtherDatabase);
  EXPECT_FALSE(listed[0].check.sound());
  EXPECT_EQ(listed[1].check.origin, BackupOrigin::kThisDatabase);
  // Without a name the other database's backup is passed over, however high its sequence:
  // the newest of this database's own is taken.
  outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(PlayerFilesIn(path), state_b);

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
  EXPECT_EQ(PlayerFilesIn(path), state_b);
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

// A note at the sequence limit might be the newest: it stops a restore without a name, and
// blocks nothing else. The next sequence comes from the sound notes.
TEST_F(RestoreBackupTest, ANoteAtTheSequenceLimitStopsOnlyARestoreWithoutAName) {
  std::string note = FilesIn(Backup(kSecond))["backup.txt"];
  note.replace(note.find("Sequence: 2"), 11, "Sequence: " + std::to_string(kLastSequence));
  WriteFile(Backup(kSecond) / "backup.txt", note);
  const Files before = Everything(path);
  RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kNoteUnreadable);
  EXPECT_EQ(outcome.problem, BackupProblem::kSequenceAtLimit);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(Everything(path), before);
  outcome = Restore(kFirst);
  ASSERT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_a);
  const NoteRead kept = ReadBackupNote(PlatformFileLayer(), outcome.kept);
  ASSERT_TRUE(kept.readable());
  EXPECT_EQ(kept.note.sequence, 2);
  EXPECT_EQ(kept.note.kind, BackupKind::kKeptByARestore);
  // A correction's backup is taken too.
  Backup(path, {2024, 1, 4, 0, 0, 0});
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
  request.identity = {"zt2019", kVersion, ""};
  const BackupOutcome backup = TakeBackup(PlatformFileLayer(), process, request);
  EXPECT_EQ(backup.result, BackupResult::kPathTooLong);
  // The backups' notes stand at paths too long to read: told so, without a name and with one.
  RestoreOutcome restore =
      RestoreBackup(PlatformFileLayer(), process, Request(database.string(), kVersion, ""));
  EXPECT_EQ(restore.result, RestoreResult::kNoteUnreadable);
  EXPECT_EQ(restore.problem, BackupProblem::kPathTooLong);
  EXPECT_GT(restore.path.size(), kLongestFilePath);
  restore =
      RestoreBackup(PlatformFileLayer(), process, Request(database.string(), kVersion, kFirst));
  EXPECT_EQ(restore.result, RestoreResult::kUnsound);
  EXPECT_EQ(restore.problem, BackupProblem::kPathTooLong);
  EXPECT_FALSE(RestorePending(PlatformFileLayer(), database.string()));
  EXPECT_EQ(Everything(database), before);
}

// A backup's folder may be as long as Windows takes a folder, and no longer: the partial
// folder of 247 characters is made, one of 248 refused before anything is, naming itself.
TEST_F(RestoreBackupTest, ABackupFolderMayBeAsLongAsWindowsTakesAFolder) {
  std::string base;
  ASSERT_EQ(PlatformFileLayer().FullPath(temp.path().string().c_str(), &base), FileResult::kOk);
  constexpr std::size_t kPartialName = 33;  // zt2019fix-partial-YYYYMMDD-HHMMSS
  for (const std::size_t longest : {kLongestFolderPath, kLongestFolderPath + 1}) {
    SCOPED_TRACE(longest);
    // base/PAD/zt2019/zt2019fix-partial-...: PAD makes the partial folder `longest` long.
    const std::size_t database_length = longest - 1 - kPartialName;
    const std::size_t pad = database_length - base.size() - 1 - std::string("/zt2019").size();
    const std::filesystem::path database =
        std::filesystem::path(base) / std::string(pad, longest % 2 == 0 ? 'a' : 'b') / "zt2019";
    ASSERT_EQ(database.string().size(), database_length);
    std::filesystem::create_directories(database);
    ASSERT_EQ(testing::WritePlayerFile(database.string(), testing::MakeRecords(1, 1, 1, 1)),
              kIsamOk);
    BackupRequest request;
    request.database = database.string();
    const BackupOutcome backup = TakeBackup(PlatformFileLayer(), process, request);
    if (longest == kLongestFolderPath) {
      EXPECT_EQ(backup.result, BackupResult::kTaken);
    } else {
      EXPECT_EQ(backup.result, BackupResult::kPathTooLong);
      EXPECT_EQ(backup.path.size(), longest);
      EXPECT_EQ(backup.path.find("xxxx"), std::string::npos);  // a path it would make
    }
  }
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
    // Counted in the folder itself, which each cut below lays anew: its backups are of this
    // place.
    FaultPlan plan;
    FaultyFileLayer counting(PlatformFileLayer(), plan);
    ASSERT_EQ(RestoreBackup(counting, process, Request(path.string(), kVersion, "")).result,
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
              static_cast<void>(
                  RestoreBackup(killing, process, Request(path.string(), kVersion, "")));
              std::_Exit(0);
            },
            ::testing::ExitedWithCode(FaultyFileLayer::kFaultExitStatus), "")
            << what;
#endif
      } else {
        FaultPlan lost(n, FaultPlan::Mode::kPersistent);
        FaultyFileLayer faulty(PlatformFileLayer(), lost);
        static_cast<void>(RestoreBackup(faulty, process, Request(path.string(), kVersion, "")));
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
// number of calls that a clean restore of it makes.
class RestoreFaultTest : public RestoreBackupTest {
 protected:
  RestoreFaultTest() : pristine(Everything(path)), second(FilesIn(Backup(kSecond))) {
    // Counted in the folder itself, laid anew after: its backups are of this place.
    FaultPlan counting;
    FaultyFileLayer files(PlatformFileLayer(), counting);
    EXPECT_EQ(RestoreBackup(files, process, Request(path.string(), kVersion, "")).result,
              RestoreResult::kRestored);
    calls = counting.calls();
    Reset();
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
    request.identity = {"zt2019", kVersion, ""};
    request.kind = BackupKind::kCorrection;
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

// `from` replaced by `to` in the text file `file`.
void Rewrite(const std::filesystem::path& file, const std::string& from, const std::string& to) {
  std::string text = FilesIn(file.parent_path())[file.filename().string()];
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  WriteFile(file, text);
}

// A copy of kSecond under `name`, newest by its sequence, whose note says `kind` (a Kind line
// or "" for none) and `taken_before`.
void CopyOfSecond(const std::filesystem::path& path, const std::string& name,
                  const std::string& kind, const std::string& taken_before) {
  const std::filesystem::path copy = path / name;
  std::filesystem::copy(path / "zt2019fix-backup-20240102-080000", copy);
  Rewrite(copy / "backup.txt", "Sequence: 2\r\n", "Sequence: 9\r\n");
  Rewrite(copy / "backup.txt", "Kind: correction\r\n", kind);
  Rewrite(copy / "backup.txt", "Taken before: correcting the database",
          "Taken before: " + taken_before);
}

// Only a correction's backup is taken without a name: one that a finish kept, and an older
// note of any other text, are passed over however new; a note of two kinds stops the restore.
TEST_F(RestoreBackupTest, WithoutANameTakesOnlyACorrectionsBackup) {
  CopyOfSecond(path, "zt2019fix-backup-20240102-090000", "Kind: kept by a finish\r\n",
               std::string("finishing the restore of ") + kFirst);
  CopyOfSecond(path, "zt2019fix-backup-20240102-100000", "", std::string("Restoring ") + kFirst);
  RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  // Named, either is restored.
  EXPECT_EQ(Restore("zt2019fix-backup-20240102-090000").result, RestoreResult::kAlreadyHolds);

  const std::string mixed = "zt2019fix-backup-20240102-110000";
  CopyOfSecond(path, mixed, "Kind: correction\r\n", std::string("restoring ") + kFirst);
  const Files before = Everything(path);
  outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kNoteUnreadable);
  EXPECT_EQ(outcome.problem, BackupProblem::kKindDisagrees);
  EXPECT_EQ(LastPathName(outcome.backup), mixed);
  EXPECT_EQ(Everything(path), before);
  EXPECT_EQ(Restore(mixed).result, RestoreResult::kUnsound);
  EXPECT_EQ(Restore(kFirst).result, RestoreResult::kRestored);
}

// Another install's database of the same name is not this one: its backup, copied in, is
// passed over without a name and restored only when named; a folder whose backups were all
// taken elsewhere (a moved game folder) says so, naming the newest.
TEST_F(RestoreBackupTest, ABackupTakenElsewhereIsRestoredOnlyByName) {
  testing::TempFolder other_temp;
  const std::filesystem::path other = other_temp.path() / "zt2019";
  std::filesystem::copy(path, other, std::filesystem::copy_options::recursive);
  const Files moved = Everything(other);
  RestoreOutcome outcome =
      RestoreBackup(PlatformFileLayer(), process, Request(other.string(), kVersion, ""));
  EXPECT_EQ(outcome.result, RestoreResult::kOnlyElsewhere);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(outcome.note.identity.place, Request(path.string(), kVersion, "").identity.place);
  EXPECT_EQ(Everything(other), moved);
  outcome = RestoreBackup(PlatformFileLayer(), process, Request(other.string(), kVersion, kSecond));
  EXPECT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(outcome.origin, BackupOrigin::kTakenElsewhere);
  EXPECT_EQ(PlayerFilesIn(other), state_b);

  // The other install's newer backup copied into this folder, with the highest sequence.
  const std::string theirs = "zt2019fix-backup-20240105-000000";
  std::filesystem::copy(other / "zt2019fix-backup-20240103-100000", path / theirs);
  Rewrite(path / theirs / "backup.txt", "Sequence: 3\r\n", "Sequence: 99\r\n");
  Rewrite(path / theirs / "backup.txt",
          "Kind: kept by a restore\r\nTaken before: restoring " + std::string(kSecond),
          "Kind: correction\r\nTaken before: correcting the database");
  outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(LastPathName(outcome.backup), kSecond);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
}

// A player file that the backup does not hold (a journal left by a rewrite cut short) is no
// part of the restored database: it goes, and is kept with what the restore replaced.
TEST_F(RestoreBackupTest, RemovesThePlayerFilesThatTheBackupDoesNotHold) {
  WriteFile(path / "qrvplyr.jnl", "a journal");
  const Files replaced = PlayerFilesIn(path);
  const RestoreOutcome outcome = Restore();
  ASSERT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  EXPECT_EQ(PlayerFilesIn(Native(outcome.kept)), replaced);
}

// The folder's player files are the backup's only when their bytes are: a file of the same
// length with other bytes is restored over.
TEST_F(RestoreBackupTest, HoldsTheBackupAlreadyOnlyByteForByte) {
  ASSERT_EQ(Restore().result, RestoreResult::kRestored);
  std::string data = PlayerFilesIn(path)["qrvplyr.dat"];
  data[data.size() - 1] ^= 0x5A;
  WriteFile(path / "qrvplyr.dat", data);
  EXPECT_EQ(Restore(kSecond).result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  EXPECT_EQ(Restore(kSecond).result, RestoreResult::kAlreadyHolds);
  // The backup's data file damaged since its check, and the folder's the same way: the
  // folder holds the backup's bytes, but not what its manifest lists, so the backup is told
  // as damaged.
  data = PlayerFilesIn(path)["qrvplyr.dat"];
  data[0] ^= 0x5A;
  WriteFile(path / "qrvplyr.dat", data);
  WriteFile(path / kSecond / "qrvplyr.dat", data);
  EXPECT_EQ(Restore(kSecond).result, RestoreResult::kUnsound);
}

#ifndef _WIN32
// Names that Windows cannot make (Wine's file systems hold them) are nobody's: left alone, and
// never in a restore's way. (POSIX only: on Windows the name reaches qrvplyr.dat itself.)
TEST_F(RestoreBackupTest, LeavesNamesWindowsCannotMakeAlone) {
  for (const char* stray : {"qrvplyr.dat.", "qrvplyr.dat ", "zt2019fix-restore-new-qrvplyr.dat."}) {
    WriteFile(path / stray, "a stray");
  }
  const RestoreOutcome outcome = Restore();
  EXPECT_EQ(outcome.result, RestoreResult::kRestored);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  for (const char* stray : {"qrvplyr.dat.", "qrvplyr.dat ", "zt2019fix-restore-new-qrvplyr.dat."}) {
    EXPECT_EQ(FilesIn(path)[stray], "a stray") << stray;
    EXPECT_EQ(FilesIn(Native(outcome.kept)).count(stray), 0u) << stray;
  }
}

// A restore cut short after its commit, by a release that named no SHA-256 in its commit
// note, and the data file changed since: the finish keeps every player file first, as a
// backup of its own kind that no restore without a name takes; where that keeping fails,
// nothing is replaced.
TEST_F(RestoreBackupTest, AFinishThatCannotProveNothingChangedKeepsFirst) {
  // The disk lost from the first call after the commit note's rename.
  long cut = 0;
  const Files pristine = Everything(path);
  for (long n = 1; n < 400 && cut == 0; ++n) {
    FaultPlan lost(n, FaultPlan::Mode::kPersistent);
    FaultyFileLayer faulty(PlatformFileLayer(), lost);
    static_cast<void>(RestoreBackup(faulty, process, Request(path.string(), kVersion, "")));
    if (RestorePending(PlatformFileLayer(), path.string())) {
      cut = n;
    } else {
      std::filesystem::remove_all(path);
      for (const auto& [name, bytes] : pristine) {
        std::filesystem::create_directories((path / name).parent_path());
        WriteFile(path / name, bytes);
      }
    }
  }
  ASSERT_GT(cut, 0);
  // The note as the older release wrote it, and a season played since.
  std::string commit;
  {
    std::istringstream lines(FilesIn(path)[kRestoreCommitName]);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("File: ", 0) == 0) line = line.substr(0, line.find(", SHA256 ")) + "\r";
      commit += line + "\n";
    }
  }
  ASSERT_EQ(commit.find("File: qrvplyr.dat, SHA256"), std::string::npos);
  WriteFile(path / kRestoreCommitName, commit);
  const std::string season = PlayerFilesIn(path)["qrvplyr.dat"] + "a season played";
  WriteFile(path / "qrvplyr.dat", season);
  const Files changed = Everything(path);

  // No room for the keeping: nothing is replaced.
  struct NoRoom final : FileLayerWrapper {
    using FileLayerWrapper::FileLayerWrapper;
    FileResult MakeFolder(const char*) override { return FileResult::kNoSpace; }
  } no_room(PlatformFileLayer());
  RestoreOutcome outcome = Restore("", no_room);
  EXPECT_EQ(outcome.result, RestoreResult::kCannotFinish);
  EXPECT_EQ(outcome.keep.cause, FileResult::kNoSpace);
  EXPECT_EQ(Everything(path), changed);

  outcome = Restore();
  ASSERT_EQ(outcome.result, RestoreResult::kFinished);
  EXPECT_EQ(PlayerFilesIn(path), state_b);
  ASSERT_FALSE(outcome.changed_kept.empty());
  EXPECT_EQ(FilesIn(Native(outcome.changed_kept))["qrvplyr.dat"], season);
  const NoteRead kept = ReadBackupNote(PlatformFileLayer(), outcome.changed_kept);
  ASSERT_TRUE(kept.readable());
  EXPECT_EQ(kept.note.kind, BackupKind::kKeptByAFinish);
  // The backup the finish kept is no correction's: a restore without a name passes it over.
  EXPECT_EQ(Restore().result, RestoreResult::kAlreadyHolds);
}
#endif

}  // namespace
}  // namespace qrv
