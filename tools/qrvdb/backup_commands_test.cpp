// qrvdb restore and qrvdb backups over real player files: which backup is put back and what
// the command says of it, that what it replaces becomes a backup of its own (so a restore can
// be undone), every damaged, foreign or unusable backup refused in one line with nothing
// changed, and a restore cut short told and then finished. The restore's own protocol (its
// durability order, a failure, two or a kill at any call) is tested in
// backups/restore_backup_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "backups/testing/player_file_calls.h"
#include "backups/testing/player_files.h"
#include "backups/testing/test_backups.h"
#include "corrections/correction_table.h"
#include "corrections/testing/correction_database.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/platform_path.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"
#include "tools/qrvdb/backup_commands.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/testing/told_lines.h"

namespace qrv {
namespace {

using testing::ChangesAPlayerFile;
using testing::Database;
using testing::Files;
using testing::FilesIn;
using testing::PlayerFilesIn;
using testing::PlayerMatching;
using Call = RecordingFileLayer::Call;
using Op = RecordingFileLayer::Op;

struct Outcome {
  int status;
  std::string output;  // what went to standard output
  std::string error;   // what went to standard error
};

Outcome RunCommand(int (*command)(int, char**), std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "command");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = command(static_cast<int>(argv.size()), argv.data());
  const std::string output = ::testing::internal::GetCapturedStdout();
  return {status, output, ::testing::internal::GetCapturedStderr()};
}

Outcome Restore(std::vector<std::string> arguments) {
  return RunCommand(RunRestore, std::move(arguments));
}

// The names of the folders in `folder`.
std::vector<std::string> FoldersIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Everything in the database folder and its folders, for "nothing changed, nothing left".
std::map<std::string, Files> Everything(const std::filesystem::path& folder) {
  std::map<std::string, Files> all{{".", FilesIn(folder)}};
  for (const std::string& name : FoldersIn(folder)) all[name] = FilesIn(folder / name);
  return all;
}

const CorrectionRule& Rule(int i) {
  return CorrectionTable()[i];
}

// A database whose player file went through three states: A, backed up before a correction
// as kFirst; B (a player imported), backed up as kSecond; and C (another imported), what the
// folder holds now.
class RestoreTest : public ::testing::Test {
 protected:
  static constexpr const char* kFirst = "zt2019fix-backup-20240101-235959";
  static constexpr const char* kSecond = "zt2019fix-backup-20240102-080000";

  RestoreTest() {
    Backup({2024, 1, 1, 23, 59, 59});
    state_a = PlayerFilesIn(database.path());
    Import(2);
    Backup({2024, 1, 2, 8, 0, 0});
    state_b = PlayerFilesIn(database.path());
    Import(3);
    state_c = PlayerFilesIn(database.path());
    process.time = {2024, 1, 3, 10, 0, 0};
  }

  void Import(std::int16_t local_id) {
    const PlayerRecord record = PlayerMatching(local_id, Rule(local_id));
    ASSERT_EQ(LoadIsamRecords(PlatformFileLayer(), database.base(), PlayerFileLayout(),
                              reinterpret_cast<const std::uint8_t*>(&record), sizeof record),
              kIsamOk);
  }
  void Backup(const LocalTime& time) {
    process.time = time;
    ASSERT_EQ(testing::TakeBackupOf(PlatformFileLayer(), process, database.folder(),
                                    kTakenBeforeCorrection, 1, "report\n")
                  .result,
              BackupResult::kTaken);
  }
  std::string Folder() const { return database.folder(); }
  std::filesystem::path BackupPath(const char* name) const { return database.path() / name; }

  Database database{"zt2019", {PlayerMatching(1, Rule(1))}};
  testing::FixedProcess process;
  ScopedUse<Process> use_process{process};
  Files state_a, state_b, state_c;
};

TEST_F(RestoreTest, PutsBackTheNewestBackupAndKeepsWhatItReplacedAsABackupOfItsOwn) {
  const Outcome outcome = Restore({Folder()});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.error;
  EXPECT_EQ(PlayerFilesIn(database.path()), state_b);
  // Said as a player reads it: the database and the backup by name, no count of files that
  // could be read as players.
  EXPECT_EQ(outcome.output,
            WrapLines("Restored the player files of " + Folder() + " from " + kSecond +
                      " (taken 2024-01-02 08:00:00). The files it replaced are kept in the "
                      "backup zt2019fix-backup-20240103-100000: restoring it undoes this "
                      "restore.\n"));
  EXPECT_EQ(PlayerFilesIn(BackupPath(kSecond)), state_b);  // the backup stays
  // What it replaced, as a backup that checks out, taken before the restore and newest.
  std::vector<CheckedBackup> backups;
  ASSERT_EQ(ListBackups(PlatformFileLayer(), Folder(), CheckDepth::kWhole, testing::kAnyDatabase,
                        &backups),
            FileResult::kOk);
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_EQ(backups[0].name, "zt2019fix-backup-20240103-100000");
  EXPECT_TRUE(backups[0].check.sound()) << BackupProblemText(backups[0].check.problem);
  EXPECT_EQ(backups[0].check.note.taken_before, std::string("restoring ") + kSecond);
  EXPECT_EQ(backups[0].check.note.sequence, 3);
  EXPECT_EQ(PlayerFilesIn(database.path() / backups[0].name), state_c);
  EXPECT_EQ(FoldersIn(database.path()).size(), 3u);  // nothing else left behind
  EXPECT_EQ(FilesIn(database.path()).size(), 3u);    // VER and the two player files

  // Restoring that backup undoes the restore.
  process.time.hour += 1;
  ASSERT_EQ(Restore({Folder(), "zt2019fix-backup-20240103-100000"}).status, kExitOk);
  EXPECT_EQ(PlayerFilesIn(database.path()), state_c);
}

TEST_F(RestoreTest, PutsBackTheBackupNamedByNameOrByAnyPathInsideTheFolder) {
  const std::string path = database.path().string() + "/" + kFirst;
  std::string forward_slashes = path;
  for (char& c : forward_slashes) c = c == '\\' ? '/' : c;
  std::string windows = path;
  for (char& c : windows) c = c == '/' ? '\\' : c;
  for (const std::string& named :
       {std::string(kFirst), windows, windows + "\\", forward_slashes, forward_slashes + "/"}) {
    process.time.minute += 1;
    const Outcome outcome = Restore({Folder(), named});
    EXPECT_EQ(outcome.status, kExitOk) << named << ": " << outcome.error;
    EXPECT_EQ(PlayerFilesIn(database.path()), state_a) << named;
  }
}

// A backup damaged in each way a disk, a half-made copy or a player's hand can damage it: each
// refused with one line naming the file and what is wrong, a list of the backups that do
// check out, and not one byte of the folder changed.
TEST_F(RestoreTest, RefusesEveryDamagedBackupAndChangesNothing) {
  using Damage = std::function<void(const std::filesystem::path& backup)>;
  auto rewrite = [](const std::filesystem::path& file, auto change) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    change(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  const struct {
    const char* what;
    Damage damage;
    std::string reason;  // the error line's end, after the backup's path
  } cases[] = {
      {"data file cut to half",
       [&](const auto& b) {
         rewrite(b / "qrvplyr.dat", [](std::string& s) { s.resize(s.size() / 2); });
       },
       "\\qrvplyr.dat: shorter than when it was backed up; nothing was restored"},
      {"index emptied",
       [&](const auto& b) { rewrite(b / "qrvplyr.idx", [](std::string& s) { s.clear(); }); },
       "\\qrvplyr.idx: shorter than when it was backed up; nothing was restored"},
      {"one byte altered",
       [&](const auto& b) {
         rewrite(b / "qrvplyr.dat", [](std::string& s) { s[s.size() - 100] ^= 1; });
       },
       "\\qrvplyr.dat: different contents (its SHA-256 is not the one in SHA256SUMS); "
       "nothing was restored"},
      {"a byte added",
       [&](const auto& b) { rewrite(b / "qrvplyr.idx", [](std::string& s) { s += 'x'; }); },
       "\\qrvplyr.idx: longer than when it was backed up; nothing was restored"},
      {"a file missing", [](const auto& b) { std::filesystem::remove(b / "qrvplyr.idx"); },
       "\\qrvplyr.idx: missing; nothing was restored"},
      {"an extra player file",
       [](const auto& b) { std::ofstream(b / "qrvplyr.jnl", std::ios::binary) << "journal"; },
       "\\qrvplyr.jnl: not listed in SHA256SUMS; nothing was restored"},
      {"no manifest", [](const auto& b) { std::filesystem::remove(b / "SHA256SUMS"); },
       ": no manifest (SHA256SUMS); nothing was restored"},
      {"a hash in the manifest altered",
       [&](const auto& b) {
         rewrite(b / "SHA256SUMS", [](std::string& s) { s[0] = s[0] == '0' ? '1' : '0'; });
       },
       "\\qrvplyr.dat: different contents (its SHA-256 is not the one in SHA256SUMS); "
       "nothing was restored"},
      {"a line of the manifest dropped",
       [&](const auto& b) {
         rewrite(b / "SHA256SUMS", [](std::string& s) { s.erase(0, s.find('\n') + 1); });
       },
       "\\SHA256SUMS: does not list the files that backup.txt lists; nothing was restored"},
      {"the manifest cut in a digest",
       [&](const auto& b) {
         rewrite(b / "SHA256SUMS", [](std::string& s) { s.resize(s.size() - 30); });
       },
       "\\SHA256SUMS: damaged; nothing was restored"},
      {"no note", [](const auto& b) { std::filesystem::remove(b / "backup.txt"); },
       ": no note (backup.txt): not a whole backup; nothing was restored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path backup = BackupPath(kSecond);
    const std::map<std::string, Files> pristine_backup{{kSecond, FilesIn(backup)}};
    c.damage(backup);
    const auto before = Everything(database.path());

    const Outcome outcome = Restore({Folder(), kSecond});
    EXPECT_EQ(outcome.status, kExitFailed);
    // Taken as the newest, too, where its note still tells it is.
    if (std::filesystem::exists(backup / kNoteFileName)) {
      const Outcome newest = Restore({Folder()});
      EXPECT_EQ(newest.error, outcome.error);
    }
    std::string reason = c.reason;  // after the backup's path, with this platform's separator
    if (reason[0] == '\\')
      reason[0] = static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string line = "qrvdb: " + backup.string() + reason + "\n";
    EXPECT_EQ(outcome.error.substr(0, WrapLines(line).size()), WrapLines(line));
    EXPECT_NE(outcome.error.find(WrapLines("  " + std::string(kFirst) +
                                           "  taken 2024-01-01 23:59:59 before correcting 1 "
                                           "player\n")),
              std::string::npos)
        << outcome.error;
    EXPECT_EQ(Everything(database.path()), before);

    // Put the backup back as it was for the next case.
    std::filesystem::remove_all(backup);
    std::filesystem::create_directories(backup);
    for (const auto& [name, bytes] : pristine_backup.at(kSecond)) {
      std::ofstream(backup / name, std::ios::binary) << bytes;
    }
  }
}

// Refusals for what the player asked or for the state of the folder: each with its cause,
// before anything changed, and nothing left behind.
TEST_F(RestoreTest, RefusesWithItsCauseAndLeavesNothingBehind) {
  Database other("League2020", {PlayerMatching(5, Rule(5))});
  ASSERT_EQ(testing::TakeBackupOf(PlatformFileLayer(), process, other.folder(),
                                  kTakenBeforeCorrection, 1, "")
                .result,
            BackupResult::kTaken);
  const std::string foreign = other.folder() + "/zt2019fix-backup-20240103-100000";
  std::filesystem::create_directories(database.path() / "old stuff");
  const struct {
    const char* what;
    std::vector<std::string> named;
    std::string reason;  // how the error line ends
  } cases[] = {
      {"another database's backup",
       {foreign},
       "is not a backup of " + Folder() +
           ": only a backup folder inside the database folder is restored there; nothing was "
           "restored"},
      {"the folder onto itself",
       {"."},
       "is the database folder itself, not one of its backups; nothing was restored"},
      {"the folder by its path",
       {Folder()},
       "is the database folder itself, not one of its backups; nothing was restored"},
      {"a folder that is no backup",
       {"old stuff"},
       "is not a backup folder (zt2019fix-backup-*); nothing was restored"},
      {"a backup that is not there", {"zt2019fix-backup-20991231-000000"}, "no such backup folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Everything(database.path());
    std::vector<std::string> arguments{Folder()};
    arguments.insert(arguments.end(), c.named.begin(), c.named.end());
    const Outcome outcome = Restore(arguments);
    EXPECT_EQ(outcome.status, kExitFailed);
    // One error, wrapped into lines of 79 columns.
    const std::vector<std::string> said = testing::Messages(outcome.error);
    ASSERT_EQ(said.size(), 1u) << outcome.error;
    const std::string tail = ": " + c.reason;
    ASSERT_GE(said[0].size(), tail.size());
    EXPECT_EQ(said[0].substr(said[0].size() - tail.size()), tail) << outcome.error;
    EXPECT_EQ(Everything(database.path()), before);
  }

  process.mutex_held_elsewhere = true;
  Outcome outcome = Restore({Folder()});
  EXPECT_EQ(outcome.error,
            "qrvdb: the game, zt2019fix or another qrvdb is running: close it first\n");
  process.mutex_held_elsewhere = false;

  EXPECT_EQ(Restore({(database.path() / "missing").string()}).status, kExitFailed);
  EXPECT_EQ(Restore({}).status, kExitUsage);
  EXPECT_EQ(Restore({Folder(), "a", "b"}).status, kExitUsage);
}

TEST_F(RestoreTest, RefusesWhileAPlayerFileIsOpenElsewhere) {
  std::ofstream(database.path() / "qrvplyr.jnl", std::ios::binary) << "a journal";
  const auto before = Everything(database.path());
  // The journal too: whoever holds it may be about to replay it.
  for (const char* name : {"qrvplyr.dat", "qrvplyr.jnl"}) {
    SCOPED_TRACE(name);
    FileHandle held = kNoFileHandle;
    ASSERT_EQ(PlatformFileLayer().Open((database.path() / name).string().c_str(),
                                       FileAccess::kReadShared, &held),
              FileResult::kOk);
    const Outcome outcome = Restore({Folder()});
    EXPECT_EQ(PlatformFileLayer().Close(held), FileResult::kOk);
    EXPECT_EQ(outcome.error, testing::ErrorLine((database.path() / name).string(),
                                                "is open in another program: close it first"));
    EXPECT_EQ(Everything(database.path()), before);
  }
}

// A layer that answers as a disk would for a read-only player file, or a full disk.
class RefusingLayer final : public FileLayerWrapper {
 public:
  using FileLayerWrapper::FileLayerWrapper;
  bool read_only_player_file = false;
  bool disk_full = false;

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    const std::string name = path;
    if (read_only_player_file && access == FileAccess::kReadWriteExclusive && name.size() > 12 &&
        name.compare(name.size() - 12, 12, "\\qrvplyr.dat") == 0) {
      *handle = kNoFileHandle;
      return FileResult::kDenied;
    }
    return inner().Open(path, access, handle);
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    return disk_full ? FileResult::kNoSpace : inner().WriteAt(handle, offset, buffer, size);
  }
  // The room runs out where the backup of what the restore replaces is made.
  bool no_room_for_the_kept_backup = false;
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    if (no_room_for_the_kept_backup &&
        std::string(path).find(kPartialFolderPrefix) != std::string::npos) {
      *handle = kNoFileHandle;
      return FileResult::kNoSpace;
    }
    return inner().CreateNew(path, handle);
  }
};

TEST_F(RestoreTest, RefusesReadOnlyPlayerFilesAndAFullDiskSayingSo) {
  RefusingLayer refusing(PlatformFileLayer());
  ScopedUse<FileLayer> use{refusing};
  const auto before = Everything(database.path());

  refusing.read_only_player_file = true;
  Outcome outcome = Restore({Folder()});
  EXPECT_EQ(outcome.error,
            testing::ErrorLine((database.path() / "qrvplyr.dat").string(),
                               "cannot be written (it is read-only, or on a drive that cannot be "
                               "written): clear its read-only attribute, or copy the game folder "
                               "to a drive that can be written; nothing was restored"));
  EXPECT_EQ(Everything(database.path()), before);

  refusing.read_only_player_file = false;
  refusing.disk_full = true;
  outcome = Restore({Folder()});
  EXPECT_EQ(outcome.error,
            testing::ErrorLine(Folder(), "not enough room on the disk to restore " +
                                             std::string(kSecond) + "; nothing was restored"));
  EXPECT_EQ(Everything(database.path()), before);

  refusing.disk_full = false;
  refusing.no_room_for_the_kept_backup = true;
  outcome = Restore({Folder()});
  EXPECT_EQ(outcome.error,
            testing::ErrorLine(Folder(),
                               "the player files that the restore would replace cannot be kept "
                               "(not enough room on the disk); nothing was restored"));
  EXPECT_EQ(Everything(database.path()), before);
}

// A note at the sequence limit is named, with what to do, by a restore without a name; a
// restore that names a backup goes on.
TEST_F(RestoreTest, ANoteAtTheSequenceLimitIsNamedWithWhatToDo) {
  const std::filesystem::path note = BackupPath(kSecond) / kNoteFileName;
  std::ifstream in(note, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  text.replace(text.find("Sequence: 2"), 11, "Sequence: 999999999999999999");
  std::ofstream(note, std::ios::binary | std::ios::trunc) << text;
  const auto before = Everything(database.path());
  const Outcome outcome = Restore({Folder()});
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.error,
            testing::ErrorLine(Folder() + "\\" + kSecond + "\\backup.txt",
                               "holds the last sequence there is, so no backup can follow it: "
                               "move that backup folder out of the database folder, or name the "
                               "backup to restore (qrvdb backups lists them); nothing was "
                               "restored"));
  EXPECT_EQ(Everything(database.path()), before);
  EXPECT_EQ(Restore({Folder(), kFirst}).status, kExitOk);
}

// A commit note and its copies, as a restore killed mid-swap leaves them, are finished by the
// next restore before anything else.
TEST_F(RestoreTest, FinishesARestoreCutShortAfterItsCommit) {
  FaultPlan plan;
  RecordingFileLayer recording(PlatformFileLayer());
  {
    ScopedUse<FileLayer> use{recording};
    ASSERT_EQ(Restore({Folder()}).status, kExitOk);
  }
  // The first replacement's call number in a clean run: from there on, nothing more happens.
  std::size_t swap = 0;
  while (!ChangesAPlayerFile(recording.calls()[swap], Folder())) ++swap;
  // Back to state C and its two backups, and the restore again, lost at its second replacement.
  ASSERT_EQ(Restore({Folder(), "zt2019fix-backup-20240103-100000"}).status, kExitOk);
  for (const std::string& name : FoldersIn(database.path())) {
    if (name != kFirst && name != kSecond) std::filesystem::remove_all(database.path() / name);
  }
  ASSERT_EQ(PlayerFilesIn(database.path()), state_c);
  FaultPlan lost(static_cast<long>(swap) + 3, FaultPlan::Mode::kPersistent);
  FaultyFileLayer faulty(PlatformFileLayer(), lost);
  {
    ScopedUse<FileLayer> use{faulty};
    const Outcome cut = Restore({Folder()});
    EXPECT_EQ(cut.status, kExitFailed);
    EXPECT_NE(testing::Messages(cut.error)[0].find("the restore was cut short"), std::string::npos)
        << cut.error;
  }
  EXPECT_NE(PlayerFilesIn(database.path()), state_b);

  process.time.hour += 1;
  const Outcome finished = Restore({Folder()});
  EXPECT_EQ(finished.status, kExitOk) << finished.error;
  EXPECT_EQ(finished.output.rfind(std::string("Finished the restore of ") + kSecond, 0), 0u)
      << finished.output;
  EXPECT_EQ(PlayerFilesIn(database.path()), state_b);
  EXPECT_EQ(FilesIn(database.path()).size(), 3u);
}

TEST_F(RestoreTest, ListsTheBackupsNewestFirstWithWhetherEachChecksOut) {
  // One byte of a copy altered in place: only its SHA-256 tells.
  {
    std::fstream copy(BackupPath(kFirst) / "qrvplyr.dat",
                      std::ios::binary | std::ios::in | std::ios::out);
    copy.seekp(100);
    copy.put('\x5A');
  }
  const Outcome outcome = RunCommand(RunBackups, {"--check", Folder()});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(
      outcome.output,
      WrapLines(std::string(kSecond) +
                "  taken 2024-01-02 08:00:00 before correcting 1 player; checks out\n" + kFirst +
                "  taken 2024-01-01 23:59:59 before correcting 1 player; does not check "
                "out: qrvplyr.dat: different contents (its SHA-256 is not the one in "
                "SHA256SUMS)\n"));
  // Without --check only the lengths are read, which this damage keeps, and the listing says so.
  const Outcome quick = RunCommand(RunBackups, {Folder()});
  EXPECT_EQ(quick.output,
            WrapLines(std::string(kSecond) +
                      "  taken 2024-01-02 08:00:00 before correcting 1 player; not checked "
                      "yet\n") +
                WrapLines(std::string(kFirst) +
                          "  taken 2024-01-01 23:59:59 before correcting 1 player; not checked "
                          "yet\n") +
                "(each backup's files are read byte for byte when it is restored, or "
                "by\nqrvdb backups --check)\n");
  EXPECT_EQ(RunCommand(RunBackups, {}).status, kExitUsage);
  EXPECT_EQ(RunCommand(RunBackups, {(database.path() / "missing").string()}).status, kExitFailed);
}

}  // namespace
}  // namespace qrv
