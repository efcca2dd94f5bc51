// Checking a backup and listing a folder's backups, over real folders: each problem a backup can
// have is told with the file at fault, a check of lengths alone says only what lengths show,
// and a listing puts the backups newest first by their notes' sequence whatever their names.
#include "backups/backup_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backups/backup_names.h"
#include "backups/take_backup.h"
#include "base/sha256.h"
#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

using testing::FilesIn;

const DatabaseIdentity kZt2019{"zt2019", 11, ""};

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// `file` with `change` made to its bytes.
void Rewrite(const std::filesystem::path& file, const std::function<void(std::string&)>& change) {
  std::string bytes = FilesIn(file.parent_path())[file.filename().string()];
  change(bytes);
  WriteFile(file, bytes);
}

// Drops from `file` (a note or a manifest) every line that holds `text`.
void DropLines(const std::filesystem::path& file, const std::string& text) {
  Rewrite(file, [&](std::string& bytes) {
    std::string kept;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = bytes.find('\n', at);
      const std::string line = bytes.substr(at, end == std::string::npos ? end : end + 1 - at);
      if (line.find(text) == std::string::npos) kept += line;
      at = end == std::string::npos ? bytes.size() : end + 1;
    }
    bytes = kept;
  });
}

// A database folder zt2019 with a data file and an index, and backups of it taken as the
// correction command takes them.
class BackupCheckTest : public ::testing::Test {
 protected:
  BackupCheckTest() {
    std::filesystem::create_directories(path);
    WriteFile(path / "VER", "\x0b");
    WriteFile(path / "qrvplyr.dat", std::string(3000, 'd'));
    WriteFile(path / "qrvplyr.idx", std::string(700, 'i'));
  }

  // A backup taken at `time`; its folder's path.
  std::filesystem::path Take(const LocalTime& time) {
    process.time = time;
    BackupRequest request;
    request.database = path.string();
    request.identity = kZt2019;
    request.kind = BackupKind::kCorrection;
    const BackupOutcome outcome = TakeBackup(PlatformFileLayer(), process, request);
    EXPECT_EQ(outcome.result, BackupResult::kTaken);
    return path / BackupFolderName(time, 1);
  }

  testing::TempFolder temp;
  const std::filesystem::path path = temp.path() / "zt2019";
  testing::FixedProcess process;
};

// A note as long as a note may be is read; one byte longer is damaged, whatever it says.
TEST_F(BackupCheckTest, ReadsANoteOfTheLargestSizeAndNoLonger) {
  const std::filesystem::path backup = Take({2024, 1, 2, 8, 0, 0});
  std::string note = FilesIn(backup)[kNoteFileName];
  const std::string key = "Database folder: ";
  note.insert(note.find(key) + key.size(), kLargestNote - note.size(), 'x');
  ASSERT_EQ(note.size(), kLargestNote);
  WriteFile(backup / kNoteFileName, note);
  EXPECT_TRUE(ReadBackupNote(PlatformFileLayer(), backup.string()).readable());
  note.insert(note.find(key) + key.size(), 1, 'x');
  WriteFile(backup / kNoteFileName, note);
  EXPECT_EQ(ReadBackupNote(PlatformFileLayer(), backup.string()).problem,
            BackupProblem::kNoteDamaged);
}

// Each way a disk, a copy cut short or a player's hand can damage a backup, found with the
// file at fault; a check of lengths alone finds all but a change that keeps the length.
TEST_F(BackupCheckTest, TellsEachProblemWithTheFileAtFault) {
  using Damage = std::function<void(const std::filesystem::path& backup)>;
  const struct {
    const char* what;
    Damage damage;
    BackupProblem problem;
    const char* file;       // the file at fault, "" for the backup as a whole
    bool found_by_lengths;  // CheckDepth::kLengths finds it too
  } cases[] = {
      {"a copy missing", [](const auto& b) { std::filesystem::remove(b / "qrvplyr.idx"); },
       BackupProblem::kMissing, "qrvplyr.idx", true},
      {"a copy cut short",
       [](const auto& b) { Rewrite(b / "qrvplyr.dat", [](std::string& s) { s.pop_back(); }); },
       BackupProblem::kShorter, "qrvplyr.dat", true},
      {"a copy grown",
       [](const auto& b) { Rewrite(b / "qrvplyr.idx", [](std::string& s) { s += 'x'; }); },
       BackupProblem::kLonger, "qrvplyr.idx", true},
      {"one byte changed, the length kept",
       [](const auto& b) { Rewrite(b / "qrvplyr.dat", [](std::string& s) { s[1500] ^= 1; }); },
       BackupProblem::kDifferentContents, "qrvplyr.dat", false},
      {"a player file that is not listed",
       [](const auto& b) { WriteFile(b / "qrvplyr.jnl", "a journal"); }, BackupProblem::kNotListed,
       "qrvplyr.jnl", true},
      {"a folder under a player file's name",
       [](const auto& b) { std::filesystem::create_directories(b / "qrvplyr.old"); },
       BackupProblem::kIsAFolder, "qrvplyr.old", true},
      {"a folder in place of a listed copy",
       [](const auto& b) {
         std::filesystem::remove(b / "qrvplyr.idx");
         std::filesystem::create_directories(b / "qrvplyr.idx");
       },
       BackupProblem::kIsAFolder, "qrvplyr.idx", true},
      {"a manifest that lists less than the note",
       [](const auto& b) { DropLines(b / kManifestFileName, "qrvplyr.idx"); },
       BackupProblem::kListsDisagree, kManifestFileName, true},
      {"a note that lists less than the manifest",
       [](const auto& b) { DropLines(b / kNoteFileName, "qrvplyr.idx"); },
       BackupProblem::kListsDisagree, kManifestFileName, true},
      {"no qrvplyr.dat listed",
       [](const auto& b) {
         DropLines(b / kManifestFileName, "qrvplyr.dat");
         DropLines(b / kNoteFileName, "qrvplyr.dat");
         std::filesystem::remove(b / "qrvplyr.dat");
       },
       BackupProblem::kNoDataFile, kManifestFileName, true},
      {"no qrvplyr.idx listed",
       [](const auto& b) {
         DropLines(b / kManifestFileName, "qrvplyr.idx");
         DropLines(b / kNoteFileName, "qrvplyr.idx");
         std::filesystem::remove(b / "qrvplyr.idx");
       },
       BackupProblem::kNoIndexFile, kManifestFileName, true},
      {"a listed file that is no player file",
       [](const auto& b) {
         WriteFile(b / "VER", "\x0b");
         Rewrite(b / kManifestFileName,
                 [](std::string& s) { s += std::string(kDigestHexDigits, 'e') + "  VER\n"; });
         Rewrite(b / kNoteFileName, [](std::string& s) { s += "File: VER, 1 bytes\r\n"; });
       },
       BackupProblem::kNotAPlayerFile, "VER", true},
      {"no manifest", [](const auto& b) { std::filesystem::remove(b / kManifestFileName); },
       BackupProblem::kNoManifest, "", true},
      {"a manifest cut in a digest",
       [](const auto& b) {
         Rewrite(b / kManifestFileName, [](std::string& s) { s.resize(s.size() - 30); });
       },
       BackupProblem::kManifestDamaged, kManifestFileName, true},
      {"no note", [](const auto& b) { std::filesystem::remove(b / kNoteFileName); },
       BackupProblem::kNoNote, "", true},
      {"a note that is no note",
       [](const auto& b) { WriteFile(b / kNoteFileName, "my notes\r\n"); },
       BackupProblem::kNoteDamaged, kNoteFileName, true},
  };
  const std::filesystem::path backup = Take({2024, 1, 2, 8, 0, 0});
  const testing::Files pristine = FilesIn(backup);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(backup);
    for (const CheckDepth depth : {CheckDepth::kWhole, CheckDepth::kLengths}) {
      const bool whole = depth == CheckDepth::kWhole;
      const BackupCheck check = CheckBackup(PlatformFileLayer(), backup.string(), depth, kZt2019);
      if (whole || c.found_by_lengths) {
        EXPECT_EQ(check.problem, c.problem) << BackupProblemText(check.problem);
        EXPECT_EQ(check.problem_file, c.file);
        EXPECT_FALSE(check.sound());
      } else {
        EXPECT_EQ(check.problem, BackupProblem::kNone) << BackupProblemText(check.problem);
        EXPECT_TRUE(check.sound());
      }
    }
    std::filesystem::remove_all(backup);
    std::filesystem::create_directories(backup);
    for (const auto& [name, bytes] : pristine) WriteFile(backup / name, bytes);
  }

  // Sound, each file's SHA-256 as the manifest lists it; of this database and of no other.
  BackupCheck check =
      CheckBackup(PlatformFileLayer(), backup.string(), CheckDepth::kWhole, kZt2019);
  ASSERT_TRUE(check.sound()) << BackupProblemText(check.problem);
  ASSERT_TRUE(check.note_readable);
  for (const char* name : {"qrvplyr.dat", "qrvplyr.idx"}) {
    const std::string bytes = pristine.at(name);
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    EXPECT_EQ(check.sha256[name], Sha256Hex(hash.Finish())) << name;
  }
  check =
      CheckBackup(PlatformFileLayer(), backup.string(), CheckDepth::kWhole, {"League2020", 11, ""});
  EXPECT_EQ(check.origin, BackupOrigin::kOtherDatabase);
  EXPECT_FALSE(check.sound());
  EXPECT_EQ(check.problem, BackupProblem::kNone);
}

// Newest first by the sequence in their notes, whatever their names (taken after the clock was
// set back, or forward); a backup whose files are damaged still takes its place by its note;
// those without a readable note come last, newest name first. Folders and files that are no
// backup folders are not listed.
TEST_F(BackupCheckTest, ListsNewestBySequenceWhateverTheNamesAndUnreadableNotesLast) {
  const std::filesystem::path first = Take({2024, 1, 2, 8, 0, 0});   // sequence 1
  const std::filesystem::path second = Take({2023, 6, 1, 0, 0, 0});  // 2, the clock set back
  Take({2025, 1, 1, 0, 0, 0});                                       // 3
  Rewrite(second / "qrvplyr.dat", [](std::string& s) { s.pop_back(); });
  const std::filesystem::path no_note = path / "zt2019fix-backup-20990101-000000";
  std::filesystem::copy(first, no_note);
  std::filesystem::remove(no_note / kNoteFileName);
  const std::filesystem::path damaged = path / "zt2019fix-backup-20980101-000000";
  std::filesystem::copy(first, damaged);
  WriteFile(damaged / kNoteFileName, "damaged");
  std::filesystem::create_directories(path / "old stuff");
  WriteFile(path / "zt2019fix-backup-21000101-000000", "a file of a backup's name");

  const std::vector<std::string> newest_first = {
      "zt2019fix-backup-20250101-000000", "zt2019fix-backup-20230601-000000",
      "zt2019fix-backup-20240102-080000", "zt2019fix-backup-20990101-000000",
      "zt2019fix-backup-20980101-000000"};
  for (const CheckDepth depth : {CheckDepth::kWhole, CheckDepth::kLengths}) {
    std::vector<CheckedBackup> checked;
    ASSERT_EQ(ListBackups(PlatformFileLayer(), path.string(), depth, kZt2019, &checked),
              FileResult::kOk);
    std::vector<std::string> names;
    for (const CheckedBackup& backup : checked) names.push_back(backup.name);
    EXPECT_EQ(names, newest_first);
    ASSERT_EQ(checked.size(), newest_first.size());
    EXPECT_TRUE(checked[0].check.sound());
    EXPECT_EQ(checked[1].check.problem, BackupProblem::kShorter);
    EXPECT_EQ(checked[3].check.problem, BackupProblem::kNoNote);
    EXPECT_EQ(checked[4].check.problem, BackupProblem::kNoteDamaged);
  }
  std::vector<NotedBackup> noted;
  ASSERT_EQ(ListBackupNotes(PlatformFileLayer(), path.string(), &noted), FileResult::kOk);
  std::vector<std::string> names;
  for (const NotedBackup& backup : noted) names.push_back(backup.name);
  EXPECT_EQ(names, newest_first);
  ASSERT_EQ(noted.size(), newest_first.size());
  EXPECT_EQ(noted[0].note.note.sequence, 3);
  EXPECT_EQ(noted[1].note.note.sequence, 2);
  EXPECT_EQ(noted[3].note.problem, BackupProblem::kNoNote);
  EXPECT_EQ(noted[4].note.problem, BackupProblem::kNoteDamaged);

  std::vector<CheckedBackup> none;
  EXPECT_EQ(ListBackups(PlatformFileLayer(), (path / "missing").string(), CheckDepth::kLengths,
                        kZt2019, &none),
            FileResult::kNotFound);
}

}  // namespace
}  // namespace qrv
