// The correction command and its two passes over the selected database's player file.
#include "corrections/correction_passes.h"

#include <cstdio>
#include <optional>
#include <string>

#include "backups/restore_backup.h"
#include "base/windows_path.h"
#include "corrections/correction_table.h"
#include "locations/database_version.h"
#include "platform/database_library.h"
#include "platform/messages.h"
#include "platform/wait_state.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// Why the library refused the player file, in the player's words, with what to do: "" where
// its code is none that the utility tells apart (the game's own library gives codes of its
// own).
std::string RefusalCause(std::int16_t code) {
  switch (code) {
    case kLibraryDiskFull:
      return "There is not enough room on the disk: free room on it, then make the corrections "
             "again.";
    case kLibraryCannotWrite:
      return "A player file, or the journal that the library writes beside it, cannot be "
             "written or made (it is read-only, or a folder stands in its place): put that "
             "right, then make the corrections again.";
    case kLibraryFileInUse:
      return "The player file is open in another program: close the game, qrvdb and any "
             "program that uses it, then make the corrections again.";
    case kLibraryFileMissing:
      return "The player file is missing from the database folder.";
    case kLibraryDiskFailed:
      return "The disk reported a failure: check the disk, then make the corrections again.";
    case kRefusedPathTooLong:
      return "The path of the database folder is too long: move the game folder to a shorter "
             "path.";
    default:
      return {};
  }
}

// "Unable to open QRVPLYR file", with why on a second line where the library says.
void ShowOpenFailure(std::int16_t code) {
  const std::string cause = RefusalCause(code);
  ShowMessage((kOpenFailedMessage + (cause.empty() ? "" : "\n" + cause)).c_str());
}

// Shows the rewrite-failure message naming the record that could not be written back, and on a
// second line why, the backup that holds the player files as they were, and what to do.
void ShowRewriteFailure(const PlayerRecord& record, std::int16_t code, const std::string& backup) {
  const std::string name(display_name_text(record));
  char text[sizeof(kRewriteFailedFormat) + 8 + kDisplayNameWidth];
  std::snprintf(text, sizeof(text), kRewriteFailedFormat, record.local_id.get(), name.c_str());
  std::string cause = RefusalCause(code);
  if (cause.empty()) cause = "The database library refused it (code " + std::to_string(code) + ").";
  const std::string kept =
      backup.empty() ? std::string()
                     : " The backup " + backup + " holds the player files as they were before.";
  ShowMessage((std::string(text) + "\n" + cause + kept +
               " Making the corrections again finishes them; restoring the backup undoes them.")
                  .c_str());
}

// The second line of the backup failure's message: why.
std::string BackupFailureCause(const BackupOutcome& outcome) {
  switch (outcome.result) {
    case BackupResult::kRestorePending:
      return kRestorePendingLine;
    case BackupResult::kPathTooLong:
      return "The path of the database folder is too long for the backup's files: move the "
             "game folder to a shorter path. " +
             outcome.path;
    case BackupResult::kNoteUnreadable:
      return "The note of an earlier backup cannot be read: " + outcome.path;
    case BackupResult::kSequenceExhausted:
      return "The backups' sequence numbers are used up: move the old backups out of " +
             outcome.path;
    case BackupResult::kNoFreeName:
      return "Every backup name for this second is taken: try again.";
    case BackupResult::kNoPlayerFile:
      return "The database folder holds no player file.";
    case BackupResult::kNotWritable:
    case BackupResult::kTaken:
    case BackupResult::kFolderUnreadable:
    case BackupResult::kFailed:
      break;
  }
  switch (outcome.cause) {
    case FileResult::kNoSpace:
      return "There is not enough room on the disk for the backup.";
    case FileResult::kDenied:
      return "The database folder is read-only or may not be written.";
    case FileResult::kLocked:
      return "A player file is open in another program: " + outcome.path;
    case FileResult::kOk:
    case FileResult::kNotFound:
    case FileResult::kExists:
    case FileResult::kFailed:
      break;
  }
  return std::string("The disk reported a failure (") + FileResultName(outcome.cause) +
         "): " + outcome.path;
}

}  // namespace

void CorrectionPasses::OnMakeCorrections() {
  // The wait cursor while the passes work; what the user clicked or typed meanwhile is
  // dropped before each message and at the end, so one press runs the command once.
  const ScopedWait wait;
  backup_name_.clear();
  if (!RunCorrectionPass(Pass::kCounting)) return;
  if (matched_count == 0) {
    ShowMessage((kNoMatchMessage + PendingRestoreLine()).c_str());
    return;
  }
  // With a backup taken no restore can be pending: the backup refuses a folder where one is.
  std::string pending;
  if (pending_changes_.any_change()) {
    // The copy is taken here, between the passes: the counting pass has closed the file and
    // knows that a record will change, and nothing has been written yet. With the game's own
    // library, which keeps no journal, it is the player's one way back from a rewrite cut
    // short.
    const BackupOutcome backup =
        BackUpPlayerFiles(files_, process_, pending_changes_, kWantedVersion);
    if (backup.result == BackupResult::kNotWritable) {
      // What the applying pass would say, and leave, of the open it would be refused; but
      // before any backup.
      matched_count = 0;
      ShowOpenFailure(backup.cause == FileResult::kLocked ? kLibraryFileInUse
                                                          : kLibraryCannotWrite);
      return;
    }
    if (backup.result != BackupResult::kTaken) {
      ShowMessage((std::string(kBackupFailedMessage) + "\n" + BackupFailureCause(backup)).c_str());
      return;
    }
    backup_name_ = LastPathName(backup.folder);
  } else {
    pending = PendingRestoreLine();
  }
  if (RunCorrectionPass(Pass::kApplying)) ShowMessage((kSuccessMessage + pending).c_str());
}

std::string CorrectionPasses::PendingRestoreLine() const {
  // Whatever the command says, a restore cut short is not forgotten.
  return RestorePending(files_, pending_changes_.folder()) ? std::string("\n") + kRestorePendingLine
                                                           : std::string();
}

bool CorrectionPasses::RunCorrectionPass(Pass pass) {
  matched_count = 0;
  const std::optional<int> slot = SelectedSlot();
  if (!slot) return false;
  if (pass == Pass::kCounting) pending_changes_.Start(game_settings().LocationFolder(*slot));
  PlayerFile file;
  return OpenPlayerFile(pass, *slot, file) && WalkPlayerFile(pass, file) &&
         ClosePlayerFile(pass, file);
}

std::optional<int> CorrectionPasses::SelectedSlot() {
  // Only the entry's item data ties it to its slot: the list is sorted.
  DatabaseList& list = database_list();
  const int selected = list.GetCurSel();
  const std::intptr_t item_data =
      selected == DatabaseList::kError ? -1 : list.GetItemData(selected);
  if (item_data < 0 || item_data >= kLocationSlotCount) {
    ShowMessage(kNoSelectionMessage);
    return std::nullopt;
  }
  const int slot = static_cast<int>(item_data);
  if (GetDatabaseVersion(files_, game_settings().LocationFolder(slot)) != kWantedVersion) {
    ShowMessage(kWrongVersionMessage);
    return std::nullopt;
  }
  return slot;
}

bool CorrectionPasses::OpenPlayerFile(Pass pass, int slot, PlayerFile& file) {
  const PlayerFile::Access access =
      pass == Pass::kCounting ? PlayerFile::Access::kReadOnly : PlayerFile::Access::kExclusive;
  if (file.Open(game_settings(), access, slot) != kFileOk) {
    ShowOpenFailure(file.last_refusal);
    return false;
  }
  return true;
}

bool CorrectionPasses::WalkPlayerFile(Pass pass, PlayerFile& file) {
  const bool counting = pass == Pass::kCounting;
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  while (read == kFileOk) {
    // The counting pass tests a copy, so that it also learns whether the record would change.
    const bool matched = counting ? pending_changes_.Note(record) : FindCorrection(record);
    if (matched) {
      if (!counting && file.Rewrite(record) != kFileOk) {
        ShowRewriteFailure(record, file.last_refusal, backup_name_);
        static_cast<void>(file.Close());  // the failure is told; a close refused too adds nothing
        return false;
      }
      ++matched_count;
    }
    read = file.Next(kPlayerIndexKey, record);
  }
  if (read != kFileNoMoreRecords) {
    // Part of the file was never read: the pass must not count as done, or the command would
    // report no match or success for a database it did not see whole.
    WriteOutput(kReadErrorLine);
    ShowMessage(kReadErrorMessage);
    static_cast<void>(file.Close());  // the failure is told
    return false;
  }
  return true;
}

bool CorrectionPasses::ClosePlayerFile(Pass pass, PlayerFile& file) {
  // Our engine makes the rewrites durable at the close: a close it refuses may leave them to
  // be rolled back by the next open, so the applying pass claims no success then. A refused
  // close of the counting pass wrote nothing; the applying pass's open tells what follows.
  if (file.Close() != kFileOk && pass == Pass::kApplying) {
    ShowMessage(kMayNotBeSavedMessage);
    return false;
  }
  return true;
}

}  // namespace qrv
