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

// Starts with the semicolon because it is appended to a finished reason. It belongs only on
// outcomes that left the player files as they were.
constexpr char kNothingRestored[] = "; nothing was restored";

// "taken 2024-01-02 08:00:00 before correcting 3 players"
std::string Described(const BackupNote& note) {
  return "taken " + FormatLocalTime(note.taken) + " before " + TakenBeforeWords(note);
}

// Puts the file's name before the problem where the check blames one file, as "FILE: problem"; a
// problem of the backup as a whole stands alone.
std::string ProblemOf(const BackupCheck& check) {
  const std::string text = BackupProblemText(check.problem);
  return check.problem_file.empty() ? text : check.problem_file + ": " + text;
}

// The disk's answer that decided how a restore ended: the failed backup's of what it would
// replace, where that one failed on the disk, else the restore's own.
FileResult DecidingCause(const RestoreOutcome& outcome) {
  // A failed backup counts only with a disk answer of its own. With keep.result kFailed and
  // keep.cause kNoSpace the answer is kNoSpace, whatever outcome.cause holds; with keep.cause kOk,
  // or any other keep.result, it is outcome.cause.
  const BackupOutcome& keep = outcome.keep;
  return keep.result == BackupResult::kFailed && keep.cause != FileResult::kOk ? keep.cause
                                                                               : outcome.cause;
}

// What to do about a backup folder whose note stops a restore without a name.
std::string NoteAdvice(BackupProblem problem) {
  // Each advice ends without a full stop, because SayRefusal appends kNothingRestored to it.
  // Naming the backup is offered in every case, since these problems arise while the newest one is
  // being looked for.
  switch (problem) {
    case BackupProblem::kSequenceAtLimit:
      return "move that backup folder out of the database folder, or name the backup to "
             "restore (qrvdb backups lists them)";
    case BackupProblem::kPathTooLong:
      return "move the game folder to a shorter path, or name the backup to restore";
    case BackupProblem::kNoteUnreadable:
      return "the disk reported a failure; check the disk, or name the backup to restore";
    default:
      return "this backup may be the newest, so none is taken without a name; name the one "
             "to restore (qrvdb backups lists them), or move this one out of the database folder";
  }
}

// The backups of `database` that check out, but `except`, for a refusal's hint.
void ListSoundBackups(const std::string& database, const DatabaseIdentity& identity,
                      const std::string& except) {
  // The check is kWhole, not kLengths, because the list tells the user that these backups check
  // out, and that takes reading their contents. It can therefore take a while on large folders.
  std::vector<CheckedBackup> backups;
  if (ListBackups(Installed<FileLayer>::Current(), database, CheckDepth::kWhole, identity,
                  &backups) != FileResult::kOk) {
    PrintF(stderr, "The backups of %s cannot be read.\n", Shown(database).c_str());
    return;
  }
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [&](const CheckedBackup& backup) {
                                 // `except` is the backup just refused, given as a bare folder
                                 // name like backup.name. Case is ignored because the user may
                                 // have typed the name in another case than the folder has.
                                 return !backup.check.sound() ||
                                        EqualIgnoringAsciiCase(backup.name, except);
                               }),
                backups.end());
  if (backups.empty()) {
    PrintF(stderr, "No other backup of %s checks out.\n", Shown(database).c_str());
    return;
  }
  // The list goes to standard error with the refusal it follows, so standard output stays empty
  // when a restore is refused. NAME stands for the first column of the lines below.
  PrintF(stderr, "These backups of %s check out; restore one with\n  qrvdb restore \"%s\" NAME\n",
         Shown(database).c_str(), Shown(database).c_str());
  for (const CheckedBackup& backup : backups) {
    PrintF(stderr, "  %s  %s\n", backup.name.c_str(), Described(backup.check.note).c_str());
  }
}

// The words for the outcomes that refuse before anything changed.
int SayRefusal(const RestoreRequest& request, const RestoreOutcome& outcome) {
  // Most cases return what Fail returns. The two that print a list of other backups after the
  // error line return kExitFailed themselves, because the list has to come after Fail has written.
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
                  "holds no backup taken before a correction of it: name the one to restore "
                  "(qrvdb backups lists them)");
    // There are backups from before a correction, but the newest was taken of a database at
    // another place. It is not restored unasked; the message spells out the command that names it,
    // so that the user decides.
    case RestoreResult::kOnlyElsewhere:
      return Fail(database, "holds no backup taken before a correction here; the newest, " + name +
                                ", was taken at " + Shown(outcome.note.identity.place) +
                                ": to restore it, run qrvdb restore \"" + Shown(database) + "\" " +
                                name);
    case RestoreResult::kNoteUnreadable:
      return Fail(outcome.path, std::string(BackupProblemText(outcome.problem)) + ": " +
                                    NoteAdvice(outcome.problem) + kNothingRestored);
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
    // With a problem file the line names the file inside the backup folder, else the backup folder
    // itself. The list that follows leaves out this backup by its name.
    case RestoreResult::kUnsound:
      Fail(outcome.problem_file.empty() ? outcome.backup
                                        : JoinPath(outcome.backup, outcome.problem_file),
           BackupProblemText(outcome.problem) + std::string(kNothingRestored));
      ListSoundBackups(database, request.identity, name);
      return kExitFailed;
    // The backup's identity comes from its note and is compared in words with the identity of the
    // folder, so the user sees both names and versions side by side.
    case RestoreResult::kOtherDatabase:
      Fail(outcome.backup, "was taken of " + DatabaseWords(NoteDatabase(outcome.note)) +
                               ", not of " + DatabaseWords(request.identity) + kNothingRestored);
      ListSoundBackups(database, request.identity, name);
      return kExitFailed;
    case RestoreResult::kPlayerFileIsAFolder:
      return Fail(outcome.path,
                  "is a folder, not a player file: move it out of the database folder first" +
                      std::string(kNothingRestored));
    case RestoreResult::kPlayerFileInUse:
      return Fail(outcome.path, "is open in another program: close it first");
    case RestoreResult::kPlayerFileReadOnly:
      return Fail(outcome.path,
                  "cannot be written (it is read-only, or on a drive that cannot be written): "
                  "clear its read-only attribute, or copy the game folder to a drive that can "
                  "be written" +
                      std::string(kNothingRestored));
    case RestoreResult::kPlayerFileUnopenable:
      return Fail(outcome.path, "cannot be opened");
    case RestoreResult::kPathTooLong:
      return Fail(outcome.path,
                  "would be a longer path than Windows takes: move the game folder "
                  "to a shorter path" +
                      std::string(kNothingRestored));
    // These eight are the results that SayRestore answers itself. They are listed instead of a
    // default, so that a compiler that warns about unhandled enumerators points here when a
    // RestoreResult is added; a new one needs its words in one of the two functions.
    case RestoreResult::kRestored:
    case RestoreResult::kFinished:
    case RestoreResult::kAlreadyHolds:
    case RestoreResult::kCannotFinish:
    case RestoreResult::kCopyFailed:
    case RestoreResult::kCannotKeep:
    case RestoreResult::kCannotStart:
    case RestoreResult::kCutShort:
      break;
  }
  // Reached from SayRestore only with a value that neither switch has words for.
  return Fail(database, "cannot be restored");
}

// The words for the outcomes of a restore that began to copy.
int SayRestore(const RestoreRequest& request, const RestoreOutcome& outcome) {
  // This is the entry for every outcome: it words the results of a restore that got as far as
  // copying and hands the rest to SayRefusal. A result must be worded in exactly one of the two
  // switches and listed as a plain break in the other, or the user gets the general "cannot be
  // restored".
  const std::string& database = request.database;
  const std::string name = LastPathName(outcome.backup);
  switch (outcome.result) {
    case RestoreResult::kRestored:
      // The c_str() pointers of the strings built inside the conditionals stay valid because those
      // temporaries live until the end of the full expression, which is the whole PrintF call.
      // Moving one into a pointer variable before the call would leave it dangling.
      PrintF(stdout, "Restored the player files of %s from %s (taken %s%s). %s.\n",
             Shown(database).c_str(), name.c_str(), FormatLocalTime(outcome.note.taken).c_str(),
             outcome.origin == BackupOrigin::kTakenElsewhere
                 ? (" at " + Shown(outcome.note.identity.place)).c_str()
                 : "",
             outcome.kept.empty()
                 ? "The folder held no player file before"
                 : ("The files it replaced are kept in the backup " + LastPathName(outcome.kept) +
                    ": restoring it undoes this restore")
                       .c_str());
      return kExitOk;
    // A database that already holds the backup's files is a success, so a script that repeats a
    // restore sees kExitOk both times.
    case RestoreResult::kAlreadyHolds:
      PrintF(stdout, "%s holds the player files of %s already: nothing was restored\n",
             Shown(database).c_str(), name.c_str());
      return kExitOk;
    case RestoreResult::kFinished:
      // At most one folder is named. changed_kept, the files as they were just before the finish,
      // goes before kept, the files that the restore replaced; with both empty the sentence ends
      // after "again".
      PrintF(stdout,
             "Finished the restore of %s that was cut short: %s holds its player files again%s\n",
             name.c_str(), Shown(database).c_str(),
             !outcome.changed_kept.empty()
                 ? ("; the player files as they were before it finished are kept in " +
                    Shown(outcome.changed_kept))
                       .c_str()
             : !outcome.kept.empty()
                 ? ("; the files it replaced are kept in " + Shown(outcome.kept)).c_str()
                 : "");
      return kExitOk;
    case RestoreResult::kCannotFinish:
      // The cause and the next step are both taken from the whole outcome, so they must agree:
      // NextStep's words can refer to a folder that only CauseOf names. For kNoSpace the line
      // reads "(not enough room on the disk); nothing was replaced: free room on the disk, then
      // run ...".
      return Fail(database, "a restore was cut short and cannot be finished yet (" +
                                CauseOf(outcome) + "); nothing was replaced: " + NextStep(outcome) +
                                ", then run qrvdb restore \"" + Shown(database) + "\" again");
    case RestoreResult::kCopyFailed:
      // No room and no permission concern the database folder being written to, so the line names
      // the database. For other causes it names outcome.path, the file that could not be copied.
      if (outcome.cause == FileResult::kNoSpace || outcome.cause == FileResult::kDenied) {
        return Fail(database, CauseOf(outcome.cause) + " to restore " + name + kNothingRestored);
      }
      return Fail(outcome.path, "cannot be copied into " + Shown(database) + " (" +
                                    CauseOf(outcome.cause) + ")" + kNothingRestored);
    case RestoreResult::kCannotKeep:
      // Takes the outcome and not just its cause, because keeping the old files can fail for
      // reasons that are no disk answer, such as used-up sequence numbers.
      return Fail(database, "the player files that the restore would replace cannot be kept (" +
                                CauseOf(outcome) + ")" + kNothingRestored);
    case RestoreResult::kCannotStart:
      return Fail(database, "the restore cannot be started (" + CauseOf(outcome.cause) + ")" +
                                kNothingRestored);
    case RestoreResult::kCutShort:
      // kNothingRestored is left out on purpose here: the restore is under way, and running the
      // command again finishes it. The folder with the replaced files is named only if there is
      // one.
      return Fail(database,
                  "the restore was cut short (" + CauseOf(outcome.cause) +
                      "): run qrvdb restore \"" + Shown(database) + "\" again to finish it" +
                      (outcome.kept.empty()
                           ? std::string()
                           : "; the files it replaces are kept in " + Shown(outcome.kept)));
    // Refusals, worded by SayRefusal below. No default here either, for the same compiler warning.
    case RestoreResult::kNoSuchFolder:
    case RestoreResult::kFolderUnreadable:
    case RestoreResult::kCommitUnreadable:
    case RestoreResult::kNoBackup:
    case RestoreResult::kNoCorrectionBackup:
    case RestoreResult::kOnlyElsewhere:
    case RestoreResult::kNoteUnreadable:
    case RestoreResult::kNoSuchBackup:
    case RestoreResult::kIsDatabaseFolder:
    case RestoreResult::kNotInDatabaseFolder:
    case RestoreResult::kNotABackupFolder:
    case RestoreResult::kUnsound:
    case RestoreResult::kOtherDatabase:
    case RestoreResult::kPlayerFileIsAFolder:
    case RestoreResult::kPlayerFileInUse:
    case RestoreResult::kPlayerFileReadOnly:
    case RestoreResult::kPlayerFileUnopenable:
    case RestoreResult::kPathTooLong:
      break;
  }
  return SayRefusal(request, outcome);
}

}  // namespace

// The words fit inside parentheses or before "to restore NAME", so they have no capital and no
// full stop. Results without words of their own, kOk among them, share the last line, which adds
// the result's name for a report.
std::string CauseOf(FileResult result) {
  switch (result) {
    case FileResult::kNoSpace:
      return "not enough room on the disk";
    case FileResult::kDenied:
      return "the folder is read-only or may not be written";
    case FileResult::kLocked:
      return "a file is open in another program";
    case FileResult::kOk:
    case FileResult::kNotFound:
    case FileResult::kExists:
    case FileResult::kFailed:
      break;
  }
  return std::string("the disk reported a failure (") + FileResultName(result) + ")";
}

// A negative version means that none is known and is left out: name "zt2019" with version 3 gives
// "zt2019 (version 3)", with version -1 just "zt2019".
std::string DatabaseWords(const DatabaseIdentity& identity) {
  std::string text = identity.name.empty() ? std::string("an unnamed database") : identity.name;
  if (identity.version >= 0) text += " (version " + std::to_string(identity.version) + ")";
  return text;
}

// Returns a bare instruction that the caller continues with ", then run ...", so it must not end a
// sentence. A backup problem that has its own remedy is answered first; only the others are judged
// by the disk's answer.
std::string NextStep(const RestoreOutcome& outcome) {
  switch (outcome.keep.result) {
    case BackupResult::kSequenceExhausted:
    case BackupResult::kNoteUnreadable:
      // "The backup folder named" refers to the path that CauseOf prints for the same outcome, so
      // this text is of use only in a message that also holds that cause.
      return "move the backup folder named out of the database folder";
    case BackupResult::kPathTooLong:
      return "move the game folder to a shorter path";
    case BackupResult::kNoFreeName:
      // Backup names are taken per second, as CauseOf says, so a moment later there are free ones.
      return "wait a second";
    case BackupResult::kTaken:
    case BackupResult::kNoPlayerFile:
    case BackupResult::kFolderUnreadable:
    case BackupResult::kRestorePending:
    case BackupResult::kNotWritable:
    case BackupResult::kFailed:
      break;
  }
  // Here keep.result gave no remedy. A backup that failed with kLocked leads to closing the other
  // program, even where outcome.cause says something else.
  switch (DecidingCause(outcome)) {
    case FileResult::kNoSpace:
      return "free room on the disk";
    case FileResult::kDenied:
      return "make the database folder writable";
    case FileResult::kLocked:
      return "close the program that has a player file open";
    case FileResult::kOk:
    case FileResult::kNotFound:
    case FileResult::kExists:
    case FileResult::kFailed:
      break;
  }
  return "check the disk";
}

// The counterpart of NextStep, with the same precedence: first the backup's own reason, then the
// disk's answer. A BackupResult that gets a remedy there needs its cause here.
std::string CauseOf(const RestoreOutcome& outcome) {
  const BackupOutcome& keep = outcome.keep;
  switch (keep.result) {
    case BackupResult::kSequenceExhausted:
      return "the sequence numbers of the backups in " + Shown(keep.path) + " are used up";
    case BackupResult::kNoteUnreadable:
      return "the note of an earlier backup cannot be read: " + Shown(keep.path);
    case BackupResult::kPathTooLong:
      return "a path would be longer than Windows takes: " + Shown(keep.path);
    case BackupResult::kNoFreeName:
      return "every backup name for this second is taken";
    // Has a cause but no remedy of its own in NextStep, which falls back to the disk's answer for
    // it.
    case BackupResult::kRestorePending:
      return "a restore of the folder was cut short";
    case BackupResult::kTaken:
    case BackupResult::kNoPlayerFile:
    case BackupResult::kFolderUnreadable:
    case BackupResult::kNotWritable:
    case BackupResult::kFailed:
      break;
  }
  return CauseOf(DecidingCause(outcome));
}

// Can be called again by the same object: once the mutex is held, the system is not asked a second
// time. After a failure held_ stays false, so a later call tries afresh, for instance when the
// user has closed the game. Take prints nothing; Hold is the variant that explains a failure.
MutexResult GameMutex::Take() {
  if (held_) return MutexResult::kHeld;
  const MutexResult mutex = Installed<Process>::Current().HoldNamedMutex(kGameMutexName);
  held_ = mutex == MutexResult::kHeld;
  return mutex;
}

bool GameMutex::Hold() {
  const MutexResult mutex = Take();
  if (mutex == MutexResult::kHeld) return true;
  // Anything but kHeld refuses. Not being able to tell whether another program runs counts as a
  // refusal too, since a swap of files under a running game is what the mutex prevents.
  Print(stderr, mutex == MutexResult::kInUse
                    ? "qrvdb: the game, zt2019fix or another qrvdb is running: close it first\n"
                    : "qrvdb: whether the game, zt2019fix or another qrvdb is running cannot "
                      "be checked\n");
  return false;
}

// The version is read from the folder first, because the identity is made from the folder and its
// version together.
FileResult IdentifyFolder(const std::string& database, DatabaseIdentity* identity) {
  FileLayer& files = Installed<FileLayer>::Current();
  return IdentifyDatabase(files, database, GetDatabaseVersion(files, database), identity);
}

// Writes the error line itself, so a caller that gets false only returns its exit status.
// *identity is to be used only after true.
bool IdentifyForRestore(const std::string& database, DatabaseIdentity* identity) {
  std::vector<FolderEntry> entries;
  FileLayer& files = Installed<FileLayer>::Current();
  // The listing is made for its result alone: it tells a missing folder from one that cannot be
  // read, before the identity is worked out. The entries are not looked at.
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

// Takes no mutex and checks no folder. The caller must already hold the GameMutex and have filled
// request.identity, as RestoreDatabase does.
int RestoreAndSay(const RestoreRequest& request) {
  const RestoreOutcome outcome =
      RestoreBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(), request);
  return SayRestore(request, outcome);
}

int RestoreDatabase(const std::string& database_text, const std::string& named) {
  // Held until the tool ends, so that neither the game nor the utility starts mid-swap.
  GameMutex mutex;
  // Taken before the folder is looked at, so that what IdentifyForRestore finds cannot be changed
  // by the game or the utility before the restore acts on it.
  if (!mutex.Hold()) return kExitFailed;
  RestoreRequest request;
  // "DIR\" and "DIR" become the same database here, so the paths built from it and the commands
  // quoted in messages have one form.
  request.database = WithoutTrailingSeparators(database_text);
  request.named = named;
  if (!IdentifyForRestore(request.database, &request.identity)) return kExitFailed;
  return RestoreAndSay(request);
}

std::string TakenBeforeWords(const BackupNote& note) {
  // The count is used only for a correction whose note has one; a negative count means that it has
  // none. Otherwise the note's own text stands. A count of 1 gives "correcting 1 player", 0 and 3
  // give "correcting 0 players" and "correcting 3 players".
  if (note.TextKind() != BackupKind::kCorrection || note.players_changed < 0) {
    return note.taken_before;
  }
  return "correcting " + std::to_string(note.players_changed) + " player" +
         (note.players_changed == 1 ? "" : "s");
}

std::string DescribeBackup(const CheckedBackup& backup) {
  const BackupCheck& check = backup.check;
  // Must come first: all that follows reads the note, which holds nothing to describe when it
  // could not be read.
  if (!check.note_readable) return "does not check out: " + ProblemOf(check);
  std::string about = Described(check.note);
  // The origin is told before the verdict, so a damaged backup of another database shows both
  // facts.
  if (check.origin == BackupOrigin::kOtherDatabase) {
    about += "; taken of " + DatabaseWords(NoteDatabase(check.note)) + ", another database";
  } else if (check.origin == BackupOrigin::kTakenElsewhere) {
    about += "; taken at " + Shown(check.note.identity.place);
  }
  // Goes before the next test, so "not restored here" is said only of a backup without a problem.
  // The result is then "taken TIME before correcting 3 players; taken of NAME (version 2), another
  // database: not restored here".
  if (check.problem != BackupProblem::kNone)
    return about + "; does not check out: " + ProblemOf(check);
  if (check.origin == BackupOrigin::kOtherDatabase) return about + ": not restored here";
  // Without a problem the verdict depends on the depth: a check of the lengths alone ends in "not
  // checked yet", so that it is not mistaken for a reading of the contents.
  return about + (check.checked_whole() ? "; checks out" : "; not checked yet");
}

int ListDatabaseBackups(const std::string& database_text, CheckDepth depth) {
  const std::string database = WithoutTrailingSeparators(database_text);
  DatabaseIdentity identity;
  // No GameMutex is taken, as listing writes nothing, so the backups can be listed while the game
  // runs.
  if (!IdentifyForRestore(database, &identity)) return kExitFailed;
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<CheckedBackup> backups;
  const FileResult listed = ListBackups(files, database, depth, identity, &backups);
  if (listed != FileResult::kOk) {
    // The folder was there a moment ago, but it can vanish between the two readings, so a missing
    // folder is told apart here too.
    return Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
  }
  // Said before the empty case returns, so the user hears of an unfinished restore even where no
  // backup is listed.
  if (RestorePending(files, database)) {
    PrintF(stdout,
           "A restore of this folder was cut short: run qrvdb restore \"%s\" to finish it.\n",
           Shown(database).c_str());
  }
  if (backups.empty()) {
    // Having no backup is an answer and not a failure, hence kExitOk.
    PrintF(stdout, "%s holds no backup\n", Shown(database).c_str());
    return kExitOk;
  }
  // A backup that does not check out is shown in its line and does not change the exit status: the
  // command succeeds once the list could be read.
  for (const CheckedBackup& backup : backups) {
    PrintF(stdout, "%s  %s\n", backup.name.c_str(), DescribeBackup(backup).c_str());
  }
  // Explains the "not checked yet" of the lines above. After a check of every byte there is
  // nothing to add.
  if (depth == CheckDepth::kLengths) {
    PrintF(stdout,
           "(each backup's files are read byte for byte when it is restored, or by\n"
           "qrvdb backups --check)\n");
  }
  return kExitOk;
}

}  // namespace qrv
