// The correction command's pending changes and its backup.
#include "corrections/correction_backup.h"

#include "backups/backup_check.h"
#include "backups/database_identity.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "corrections/correction_report.h"
#include "platform/database_library.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// The header of changes.txt: what the file is, and how to undo; it ends in its one blank line.
std::string ChangesHeader(const std::string& database, const LocalTime& taken,
                          const std::string& backup_name) {
  // Lines end in a bare LF here because ChangesText converts the whole text at once. The folder is
  // quoted in the restore command so that a path with spaces stays one argument.
  return "zt2019fix: the player records that the correction of this database was about to\n"
         "change, as they were before it.\n"
         "Database folder: " +
         database + "\n" + "Backup taken: " + FormatLocalTime(taken) + "\n" +
         "To undo the correction, close the game, then do one of these:\n"
         "- double-click qrvdb.exe in the game folder and choose this backup;\n"
         "- in a command prompt in the game folder, run\n"
         "    qrvdb restore \"" +
         database + "\" " + backup_name +
         "\n"
         "- or copy the qrvplyr.* files of this folder back into the database folder.\n"
         "\n";
}

}  // namespace

// Assigning a fresh object resets the texts and all three counters together, so counts from an
// earlier walk cannot leak into this one. The folder is set after that, or the reset would empty
// it.
void PendingChanges::Start(const std::string& folder) {
  *this = PendingChanges();
  folder_ = folder;
}

bool PendingChanges::Note(const PlayerRecord& record) {
  const CorrectionRule* rule = MatchCorrection(record);
  if (rule == nullptr) return false;
  // Zero for a record that already holds what the rule writes: it still counts as matched and is
  // reported, but not as changed. Three matches with one already corrected give matched 3 and
  // changed 2.
  const int fields = ChangingFieldCount(record, *rule);
  changed_fields_ += fields;
  if (fields > 0) ++changed_records_;
  // Replaced on each match, while lines_ grows; a record without a match returns earlier and
  // leaves both as they were.
  last_lines_ = ReadableMatch(record, *rule);
  lines_ += last_lines_;
  ++matched_;
  return true;
}

std::string PendingChanges::Report() const {
  return lines_ + ReadableChangeSummary(static_cast<long>(matched_),
                                        static_cast<long>(changed_records_),
                                        static_cast<long>(changed_fields_));
}

std::string ChangesText(const PendingChanges& changes, const std::string& backup_name,
                        const LocalTime& taken) {
  return WithCrLf(ChangesHeader(changes.folder(), taken, backup_name) + changes.Report());
}

BackupOutcome BackUpPlayerFiles(FileLayer& files, Process& process, const PendingChanges& changes,
                                std::int32_t version) {
  BackupRequest request;
  // The backup works at the folder's full path, whatever the settings' text: a text made
  // long by ".\" parts names a short path as well.
  const FileResult identified =
      IdentifyDatabase(files, changes.folder(), version, &request.identity);
  if (identified != FileResult::kOk) {
    BackupOutcome failed;
    failed.result = BackupResult::kFolderUnreadable;
    failed.cause = identified;
    failed.path = changes.folder();
    return failed;
  }
  request.database = request.identity.place;
  request.folder = changes.folder();
  request.kind = BackupKind::kCorrection;
  // The files the applying pass opens exclusively.
  request.must_be_writable = {std::string(kPlayerFileName) + kDataFileExtension,
                              std::string(kPlayerFileName) + kIndexFileExtension};
  request.players_changed = changes.changed();
  request.changes = [&changes](const std::string& name, const BackupNote& note) {
    return ChangesText(changes, name, note.taken);
  };
  BackupOutcome outcome = TakeBackup(files, process, request);
  // What a message names is told as the settings give the folder, as every other message of the
  // command names it.
  const std::string& place = request.identity.place;
  if (outcome.path.compare(0, place.size(), place) == 0) {
    outcome.path.replace(0, place.size(), changes.folder());
  }
  return outcome;
}

}  // namespace qrv
