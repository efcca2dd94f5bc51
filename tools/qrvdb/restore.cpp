// qrvdb restore and qrvdb backups: the mutex, the words and the exit status.
#include "tools/qrvdb/restore.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/ascii.h"
#include "base/windows_path.h"
#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "platform/file_layer.h"
#include "platform/process.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

// Carries out a restore or a listing of backups, and turns the result codes into words and an exit
// status. RestoreDatabase takes the game's mutex, identifies the folder, then runs RestoreBackup;
// the identity travels in the request, so that a refusal can name both databases. SayRestore words
// the outcome and hands a result it has no case for to SayRefusal. ListDatabaseBackups identifies
// the folder in the same way but takes no mutex.
constexpr char kNothingRestored[] = "; nothing was restored";

// "taken 2024-01-02 08:00:00 before correcting the database, 3 players changed"
std::string Described(const BackupNote& note) {
  std::string text = "taken " + FormatLocalTime(note.taken) + " before " + note.taken_before;
  // A negative count stands for a note without one and adds nothing; 0 gives "0 players changed"
  // and 1 gives "1 player changed".
  if (note.players_changed >= 0) {
    text += ", " + std::to_string(note.players_changed) + " player" +
            (note.players_changed == 1 ? "" : "s") + " changed";
  }
  return text;
}

// A problem that belongs to no single file leaves problem_file empty, and the text then stands
// without a leading ": ".
std::string ProblemOf(const BackupCheck& check) {
  const std::string text = BackupProblemText(check.problem);
  return check.problem_file.empty() ? text : check.problem_file + ": " + text;
}

// "League2020", "League2020 (version 10)": the database a note names.
std::string DatabaseNamed(const DatabaseIdentity& identity, const DatabaseIdentity& ours) {
  std::string text = identity.name.empty() ? std::string("an unnamed database") : identity.name;
  // The version is added only when both are known (not negative) and differ: a note of version 10
  // against a folder of version 11 gives "League2020 (version 10)". Without it, two databases of
  // the same name would read alike in the refusal.
  if (identity.version >= 0 && ours.version >= 0 && identity.version != ours.version) {
    text += " (version " + std::to_string(identity.version) + ")";
  }
  return text;
}

// The backups of `database` that check out, but `except`, for a refusal's hint.
void ListSoundBackups(const std::string& database, const DatabaseIdentity& identity,
                      const std::string& except) {
  std::vector<CheckedBackup> backups;
  // Checked at kWhole because each name printed below is offered for a restore; a check of lengths
  // alone could offer a backup whose contents are damaged.
  if (ListBackups(Installed<FileLayer>::Current(), database, CheckDepth::kWhole, identity,
                  &backups) != FileResult::kOk) {
    PrintF(stderr, "The backups of %s cannot be read.\n", Shown(database).c_str());
    return;
  }
  // The backup just refused is left out by name as well, since its own check may pass here, for
  // instance when its files changed only during the copy. Case is ignored as Windows ignores it in
  // file names.
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [&](const CheckedBackup& backup) {
                                 return !backup.check.sound() ||
                                        EqualIgnoringAsciiCase(backup.name, except);
                               }),
                backups.end());
  if (backups.empty()) {
    PrintF(stderr, "No other backup of %s checks out.\n", Shown(database).c_str());
    return;
  }
  PrintF(stderr, "These backups of %s check out; restore one with\n  qrvdb restore \"%s\" NAME\n",
         Shown(database).c_str(), Shown(database).c_str());
  for (const CheckedBackup& backup : backups) {
    PrintF(stderr, "  %s  %s\n", backup.name.c_str(), Described(backup.check.note).c_str());
  }
}

// The words for the outcomes that refuse before anything changed.
int SayRefusal(const RestoreRequest& request, const RestoreOutcome& outcome) {
  const std::string& database = request.database;
  const std::string name = LastPathName(outcome.backup);
  switch (outcome.result) {
    case RestoreResult::kNoSuchFolder:
      return Fail(outcome.path, "no such folder");
    case RestoreResult::kFolderUnreadable:
      return Fail(outcome.path, "cannot be read");
    case RestoreResult::kCommitUnreadable:
      return Fail(outcome.path, "a restore was cut short, and its note cannot be read");
    case RestoreResult::kNoBackup:
      return Fail(database, "holds no backup (zt2019fix-backup-*)");
    case RestoreResult::kNoCorrectionBackup:
      return Fail(database,
                  "holds no backup taken before a correction: name the one to restore "
                  "(qrvdb backups lists them)");
    case RestoreResult::kNoteUnreadable:
      // The result and the problem share a name but differ: with the problem kNoteUnreadable the
      // line says just "cannot be read", with another it gives that problem's text and asks for a
      // name, because the newest backup cannot be told while this one is in doubt.
      return Fail(outcome.path,
                  outcome.problem == BackupProblem::kNoteUnreadable
                      ? std::string("cannot be read")
                      : std::string(BackupProblemText(outcome.problem)) +
                            ": this backup may be the newest, so none is taken without a name; "
                            "name the one to restore (qrvdb backups lists them)");
    case RestoreResult::kNoSuchBackup:
      return Fail(outcome.path, "no such backup folder");
    case RestoreResult::kIsDatabaseFolder:
      return Fail(
          outcome.path,
          std::string("is the database folder itself, not one of its backups") + kNothingRestored);
    case RestoreResult::kNotInDatabaseFolder:
      return Fail(outcome.path, "is not a backup of " + Shown(database) +
                                    ": only a backup folder inside the database folder is "
                                    "restored there" +
                                    kNothingRestored);
    case RestoreResult::kNotABackupFolder:
      return Fail(outcome.path,
                  std::string("is not a backup folder (zt2019fix-backup-*)") + kNothingRestored);
    case RestoreResult::kUnsound:
      // Names the file at fault inside the backup, or the backup folder when the problem has no
      // file. Fail's value is dropped so that the list of other backups can follow the error line.
      Fail(outcome.problem_file.empty() ? outcome.backup
                                        : JoinPath(outcome.backup, outcome.problem_file),
           BackupProblemText(outcome.problem) + std::string(kNothingRestored));
      ListSoundBackups(database, request.identity, name);
      return kExitFailed;
    case RestoreResult::kOtherDatabase:
      // The folder's identity is passed as both arguments of the second call, so its version is
      // never shown there: a version does not differ from itself. Only the note's side can carry
      // one.
      Fail(outcome.backup,
           "was taken of " + DatabaseNamed(NoteDatabase(outcome.note), request.identity) +
               ", not of " + DatabaseNamed(request.identity, request.identity) + kNothingRestored);
      ListSoundBackups(database, request.identity, name);
      return kExitFailed;
    case RestoreResult::kPlayerFileIsAFolder:
      return Fail(outcome.path,
                  "is a folder, not a player file: move it out of the database folder first" +
                      std::string(kNothingRestored));
    case RestoreResult::kPlayerFileInUse:
      return Fail(outcome.path, "is open in another program: close it first");
    case RestoreResult::kPlayerFileReadOnly:
      return Fail(outcome.path, "is read-only: clear its read-only attribute first" +
                                    std::string(kNothingRestored));
    case RestoreResult::kPlayerFileUnopenable:
      return Fail(outcome.path, "cannot be opened");
    case RestoreResult::kPathTooLong:
      return Fail(outcome.path,
                  "would be a longer path than Windows takes: move the game folder "
                  "to a shorter path" +
                      std::string(kNothingRestored));
    default:
      // Catches a result that neither switch names, so that it still ends in an error line.
      return Fail(database, "cannot be restored");
  }
}

// The words for the outcomes of a restore that began to copy.
int SayRestore(const RestoreRequest& request, const RestoreOutcome& outcome) {
  const std::string& database = request.database;
  const std::string name = LastPathName(outcome.backup);
  // kRestored, kAlreadyHolds and kFinished end with kExitOk; a folder that already holds the
  // backup's files counts as success, so repeating a restore is no error.
  switch (outcome.result) {
    case RestoreResult::kRestored:
      // The joined text is a temporary that lives until PrintF returns. Storing its c_str() in a
      // variable before the call would leave a dangling pointer.
      PrintF(stdout, "restored %lu player file%s from %s (taken %s); %s\n",
             static_cast<unsigned long>(outcome.files), outcome.files == 1 ? "" : "s",
             Shown(outcome.backup).c_str(), FormatLocalTime(outcome.note.taken).c_str(),
             outcome.kept.empty()
                 ? "the folder held no player file before"
                 : ("the files it replaced are kept in " + Shown(outcome.kept)).c_str());
      return kExitOk;
    case RestoreResult::kAlreadyHolds:
      PrintF(stdout, "%s already holds the files of %s: nothing was restored\n",
             Shown(database).c_str(), name.c_str());
      return kExitOk;
    case RestoreResult::kFinished:
      // The last two %s are filled independently: either text brings its own "; ", so an empty one
      // leaves no stray punctuation.
      PrintF(stdout,
             "finished the restore of %s that was cut short: %s holds its player files again%s%s\n",
             name.c_str(), Shown(database).c_str(),
             outcome.kept.empty()
                 ? ""
                 : ("; the files it replaced are kept in " + Shown(outcome.kept)).c_str(),
             outcome.changed_kept.empty()
                 ? ""
                 : ("; the player files as they were changed since are kept in " +
                    Shown(outcome.changed_kept))
                       .c_str());
      return kExitOk;
    case RestoreResult::kCannotFinish:
      // Takes the cause from the whole outcome, as the obstacle may be the keeping of the replaced
      // files and not one file operation. The line doesn't claim that nothing was restored, since
      // an earlier run had already begun.
      return Fail(database, "a restore was cut short and cannot be finished yet (" +
                                CauseOf(outcome) + "): run qrvdb restore again");
    case RestoreResult::kCopyFailed:
      // These two causes concern the place written to, so the line names the database and reads on
      // as "not enough room on the disk to restore NAME". Other causes name the path that failed.
      if (outcome.cause == FileResult::kNoSpace || outcome.cause == FileResult::kDenied) {
        return Fail(database, CauseOf(outcome.cause) + " to restore " + name + kNothingRestored);
      }
      return Fail(outcome.path, "cannot be copied into " + Shown(database) + " (" +
                                    CauseOf(outcome.cause) + ")" + kNothingRestored);
    case RestoreResult::kChangedWhileCopied:
      // Only kDifferentContents has its own words here; any other problem is told as a change
      // during the restore.
      Fail(outcome.path, std::string(outcome.problem == BackupProblem::kDifferentContents
                                         ? BackupProblemText(outcome.problem)
                                         : "changed while it was being restored") +
                             kNothingRestored);
      ListSoundBackups(database, request.identity, name);
      return kExitFailed;
    case RestoreResult::kCannotKeep:
      return Fail(database, "the player files that the restore would replace cannot be kept (" +
                                CauseOf(outcome) + ")" + kNothingRestored);
    case RestoreResult::kCannotStart:
      return Fail(database, "the restore cannot be started (" + CauseOf(outcome.cause) + ")" +
                                kNothingRestored);
    case RestoreResult::kCutShort:
      // The swap had begun, so the folder may hold a mix of old and new player files. The line
      // therefore gives the command that finishes the restore instead of saying that nothing was
      // restored.
      return Fail(database,
                  "the restore was cut short (" + CauseOf(outcome.cause) +
                      "): run qrvdb restore \"" + Shown(database) + "\" again to finish it" +
                      (outcome.kept.empty()
                           ? std::string()
                           : "; the files it replaces are kept in " + Shown(outcome.kept)));
    default:
      return SayRefusal(request, outcome);
  }
}

}  // namespace

// Three results get words a player can act on. The rest, kNotFound among them, share the default,
// which adds the result's name to tell them apart.
std::string CauseOf(FileResult result) {
  switch (result) {
    case FileResult::kNoSpace:
      return "not enough room on the disk";
    case FileResult::kDenied:
      return "the folder is read-only or may not be written";
    case FileResult::kLocked:
      return "a file is open in another program";
    default:
      return std::string("the disk reported a failure (") + FileResultName(result) + ")";
  }
}

// Looks first at why the replaced files could not be kept; results there without words of their
// own fall through to a plain file result.
std::string CauseOf(const RestoreOutcome& outcome) {
  const BackupOutcome& keep = outcome.keep;
  switch (keep.result) {
    case BackupResult::kSequenceExhausted:
      return "the note of " + Shown(keep.path) + " has a sequence number at its limit";
    case BackupResult::kNoteUnreadable:
      return "the note of an earlier backup cannot be read: " + Shown(keep.path);
    case BackupResult::kPathTooLong:
      return "a path would be longer than Windows takes: " + Shown(keep.path);
    case BackupResult::kNoFreeName:
      return "every backup name for this second is taken";
    case BackupResult::kRestorePending:
      return "a restore of the folder was cut short";
    // Listed by name instead of under a default, so that a compiler which warns about unhandled
    // enumerators points here when a result is added.
    case BackupResult::kTaken:
    case BackupResult::kNoPlayerFile:
    case BackupResult::kFolderUnreadable:
    case BackupResult::kNotWritable:
    case BackupResult::kFailed:
      break;
  }
  // keep.cause counts only for kFailed and only when it holds a failure: kFailed with kNoSpace
  // gives "not enough room on the disk". With kTaken the keeping went well, so outcome.cause is
  // worded instead.
  return CauseOf(keep.result == BackupResult::kFailed && keep.cause != FileResult::kOk
                     ? keep.cause
                     : outcome.cause);
}

// Once the mutex is held, further calls answer kHeld without asking the system again. After a
// failed try held_ stays false, so a later call tries afresh.
MutexResult GameMutex::Take() {
  if (held_) return MutexResult::kHeld;
  const MutexResult mutex = Installed<Process>::Current().HoldNamedMutex(kGameMutexName);
  held_ = mutex == MutexResult::kHeld;
  return mutex;
}

bool GameMutex::Hold() {
  const MutexResult mutex = Take();
  if (mutex == MutexResult::kHeld) return true;
  // A mutex that cannot be checked stops the command just as one in use does: going on would risk
  // swapping files that the game has open.
  Fail(kGameMutexName, mutex == MutexResult::kInUse
                           ? "the game or zt2019fix is running: close it first"
                           : "cannot be checked");
  return false;
}

// Writes no message, unlike IdentifyForRestore, and leaves the wording of a failure to the caller.
FileResult IdentifyFolder(const std::string& database, DatabaseIdentity* identity) {
  return IdentifyDatabase(Installed<FileLayer>::Current(), database, GetDatabaseVersion(database),
                          identity);
}

bool IdentifyForRestore(const std::string& database, DatabaseIdentity* identity) {
  std::vector<FolderEntry> entries;
  FileLayer& files = Installed<FileLayer>::Current();
  // The entries themselves are not used. The listing tells a missing folder from an unreadable
  // one, which the single message after IdentifyFolder below does not.
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) {
    Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
    return false;
  }
  if (IdentifyFolder(database, identity) != FileResult::kOk) {
    Fail(database, "cannot be read");
    return false;
  }
  return true;
}

// Expects the request's database and identity to be filled in and the mutex to be held; it checks
// neither, and RestoreDatabase sees to both first.
int RestoreAndSay(const RestoreRequest& request) {
  const RestoreOutcome outcome =
      RestoreBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(), request);
  return SayRestore(request, outcome);
}

int RestoreDatabase(const std::string& database_text, const std::string& named) {
  // Held until the tool ends, so that neither the game nor the utility starts mid-swap.
  GameMutex mutex;
  // Comes before the first look at the folder, so that neither the game nor zt2019fix can change
  // the database between its identification and the swap.
  if (!mutex.Hold()) return kExitFailed;
  RestoreRequest request;
  request.database = WithoutTrailingSeparators(database_text);
  request.named = named;
  if (!IdentifyForRestore(request.database, &request.identity)) return kExitFailed;
  return RestoreAndSay(request);
}

// Builds the line from what the note says, then whose database it is, then the verdict. The
// listing prints it after the backup's name.
std::string DescribeBackup(const CheckedBackup& backup) {
  const BackupCheck& check = backup.check;
  std::string about = check.note_readable ? Described(check.note) : std::string("no note");
  if (check.other_database) {
    about += "; taken of " + NoteDatabase(check.note).name + ", another database";
  }
  // A problem outranks a foreign database: a damaged backup of another database ends with "does
  // not check out", an intact one with "another database: not restored here". Only a backup with
  // neither reaches "checks out".
  if (check.problem != BackupProblem::kNone)
    return about + "; does not check out: " + ProblemOf(check);
  if (check.other_database) return about + ": not restored here";
  return about + "; checks out";
}

int ListDatabaseBackups(const std::string& database_text, CheckDepth depth) {
  const std::string database = WithoutTrailingSeparators(database_text);
  DatabaseIdentity identity;
  if (!IdentifyForRestore(database, &identity)) return kExitFailed;
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<CheckedBackup> backups;
  const FileResult listed = ListBackups(files, database, depth, identity, &backups);
  if (listed != FileResult::kOk) {
    // The folder was listed a moment ago in IdentifyForRestore but may have gone since, so a
    // missing folder keeps its own words here.
    return Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
  }
  // Told before the test for an empty list, so that an unfinished restore is reported even where
  // no backup is found. The listing then goes on as usual.
  if (RestorePending(files, database)) {
    PrintF(stdout,
           "A restore of this folder was cut short: run qrvdb restore \"%s\" to finish it.\n",
           Shown(database).c_str());
  }
  if (backups.empty()) {
    PrintF(stdout, "%s holds no backup\n", Shown(database).c_str());
    return kExitOk;
  }
  for (const CheckedBackup& backup : backups) {
    PrintF(stdout, "%s  %s\n", backup.name.c_str(), DescribeBackup(backup).c_str());
  }
  // At kLengths the "checks out" above rests on less than a restore reads, and this note says so.
  // At kWhole the bytes have been read already and it would be wrong.
  if (depth == CheckDepth::kLengths) {
    PrintF(stdout,
           "(each backup's files are read byte for byte when it is restored, or by\n"
           "qrvdb backups --check)\n");
  }
  return kExitOk;
}

}  // namespace qrv
