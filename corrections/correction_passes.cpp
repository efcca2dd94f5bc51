// The correction command and its two passes over the selected database's player file.
#include "corrections/correction_passes.h"

#include <cstdio>
#include <string>

#include "backups/restore_backup.h"
#include "corrections/correction_table.h"
#include "locations/database_version.h"
#include "platform/messages.h"
#include "platform/wait_state.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// Shows the rewrite-failure message naming the record that could not be written back.
void ShowRewriteFailure(const PlayerRecord& record) {
  const std::string name(display_name_text(record));
  char text[sizeof(kRewriteFailedFormat) + 8 + kDisplayNameWidth];
  std::snprintf(text, sizeof(text), kRewriteFailedFormat, record.local_id.get(), name.c_str());
  ShowMessage(text);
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
  if (!RunCorrectionPass(true)) return;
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
    const BackupOutcome backup = BackUpPlayerFiles(pending_changes_, kWantedVersion);
    if (backup.result == BackupResult::kNotWritable) {
      // What the applying pass would say, and leave, of the open it would be refused; but
      // before any backup.
      matched_count = 0;
      ShowMessage(kOpenFailedMessage);
      return;
    }
    if (backup.result != BackupResult::kTaken) {
      ShowMessage((std::string(kBackupFailedMessage) + "\n" + BackupFailureCause(backup)).c_str());
      return;
    }
  } else {
    pending = PendingRestoreLine();
  }
  if (RunCorrectionPass(false)) ShowMessage((kSuccessMessage + pending).c_str());
}

std::string CorrectionPasses::PendingRestoreLine() const {
  // Whatever the command says, a restore cut short is not forgotten.
  return RestorePending(Installed<FileLayer>::Current(), pending_changes_.folder())
             ? std::string("\n") + kRestorePendingLine
             : std::string();
}

bool CorrectionPasses::RunCorrectionPass(bool counting) {
  matched_count = 0;

  // Only the entry's item data ties it to its slot: the list is sorted.
  DatabaseList& list = database_list();
  const int selected = list.GetCurSel();
  const std::intptr_t item_data =
      selected == DatabaseList::kError ? -1 : list.GetItemData(selected);
  if (item_data < 0 || item_data >= kLocationSlotCount) {
    ShowMessage(kNoSelectionMessage);
    return false;
  }
  const int slot = static_cast<int>(item_data);

  const GameSettings& settings = game_settings();
  const std::string folder = settings.LocationFolder(slot);
  if (GetDatabaseVersion(folder) != kWantedVersion) {
    ShowMessage(kWrongVersionMessage);
    return false;
  }
  if (counting) pending_changes_.Start(folder);

  PlayerFile file;
  if (file.Open(settings, /*exclusive=*/!counting, slot) != kFileOk) return false;

  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  while (read == kFileOk) {
    // The counting pass tests a copy, so that it also learns whether the record would change.
    const bool matched = counting ? pending_changes_.Note(record) : FindCorrection(record);
    if (matched) {
      if (!counting && file.Rewrite(record) != kFileOk) {
        ShowRewriteFailure(record);
        file.Close();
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
    file.Close();
    return false;
  }

  file.Close();
  return true;
}

}  // namespace qrv
