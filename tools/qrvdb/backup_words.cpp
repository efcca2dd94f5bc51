// The words for backups and restores: the table of every way a restore ends, in the words of
// the command line and of the guided mode, side by side.
#include "tools/qrvdb/backup_words.h"

#include <string_view>

#include "base/ascii.h"
#include "base/windows_path.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

// What a restore's words are made of, each worked out once from its request and outcome. A
// field is empty where the outcome has nothing for it.
struct Fields {
  std::string database;           // the database folder, as shown
  std::string backup;             // the backup's name
  std::string path;               // what the result names, as shown
  std::string taken;              // when the backup was taken
  std::string place;              // where its note says it was taken, as shown
  std::string elsewhere;          // the same, only when that is not here
  std::string problem;            // what is wrong with the backup or its note
  std::string problem_in;         // the same, after the file at fault
  std::string note_advice;        // what to do about a note that stops a restore without a name
  std::string cause;              // why a step failed
  std::string next;               // what to do so that a restore cut short can be finished
  std::string Next;               // the same, as the start of a sentence
  std::string of;                 // the database the backup was taken of
  std::string not_of;             // the database it was held to
  std::string replaced;           // what became of the files a restore replaced
  std::string kept;               // the name of the backup of the files it replaced
  std::string kept_path;          // the same, as a path
  std::string changed_kept;       // a finish's backup of the files that stood, by name
  std::string changed_kept_path;  // the same, as a path
  std::string only_kept;          // `kept`, where a finish kept nothing of its own
  std::string only_kept_path;     // the same, as a path
  std::string again;              // guided: how to ask for the restore again
  std::string another;            // guided: what to do instead of a damaged backup
};

// The fields by the names the words use for them.
constexpr std::pair<std::string_view, std::string Fields::*> kFieldNames[] = {
    {"database", &Fields::database},
    {"backup", &Fields::backup},
    {"path", &Fields::path},
    {"taken", &Fields::taken},
    {"place", &Fields::place},
    {"elsewhere", &Fields::elsewhere},
    {"problem", &Fields::problem},
    {"problem_in", &Fields::problem_in},
    {"note_advice", &Fields::note_advice},
    {"cause", &Fields::cause},
    {"next", &Fields::next},
    {"Next", &Fields::Next},
    {"of", &Fields::of},
    {"not_of", &Fields::not_of},
    {"replaced", &Fields::replaced},
    {"kept", &Fields::kept},
    {"kept_path", &Fields::kept_path},
    {"changed_kept", &Fields::changed_kept},
    {"changed_kept_path", &Fields::changed_kept_path},
    {"only_kept", &Fields::only_kept},
    {"only_kept_path", &Fields::only_kept_path},
    {"again", &Fields::again},
    {"another", &Fields::another},
};

// What the command line's line names.
enum class Subject {
  kNone,         // a line on standard output: the folder holds the backup's files
  kDatabase,     // the database folder
  kPath,         // what the result names (`path`)
  kBackup,       // the backup folder
  kProblemFile,  // the file at fault in the backup, or the backup where none is
};

// Which outcomes of a result a row words.
enum class When {
  kAlways,
  kNoRoomOrRights,  // only where the disk's answer was want of room or of rights
};

// What follows the command line's line.
enum class Then {
  kNothing,
  kListSound,  // the backups of the database that check out
};

// One way a restore ends, in both audiences' words. In the words, {field} stands for a field
// above, and [...] for a clause that is left out where a field in it is empty.
struct Wording {
  RestoreResult result;
  When when;
  Subject subject;
  const char* command_line;
  const char* guided;
  Then then;
};

// Every result, once, but kCopyFailed, which says what wanted room or rights on the command
// line. The first row that fits an outcome words it.
constexpr Wording kWordings[] = {
    {RestoreResult::kRestored, When::kAlways, Subject::kNone,
     "Restored the player files of {database} from {backup} (taken {taken}[ at {elsewhere}]). "
     "{replaced}.",
     "Restored the player files of {database} from {backup} (taken {taken}). {replaced}.",
     Then::kNothing},
    {RestoreResult::kFinished, When::kAlways, Subject::kNone,
     "Finished the restore of {backup} that was cut short: {database} holds its player files "
     "again[; the player files as they were before it finished are kept in {changed_kept_path}]"
     "[; the files it replaced are kept in {only_kept_path}]",
     "Finished the restore of {backup} that was cut short: {database} holds its player files "
     "again.[ The player files as they were before it finished are kept in the backup "
     "{changed_kept}.][ The files it replaced are kept in the backup {only_kept}.]",
     Then::kNothing},
    {RestoreResult::kAlreadyHolds, When::kAlways, Subject::kNone,
     "{database} holds the player files of {backup} already: nothing was restored",
     "The player files of {database} are those of {backup} already: nothing was restored.",
     Then::kNothing},
    {RestoreResult::kNoSuchFolder, When::kAlways, Subject::kPath, "no such folder",
     "The folder {path} is not there any more. Nothing was restored.", Then::kNothing},
    {RestoreResult::kFolderUnreadable, When::kAlways, Subject::kPath, "cannot be read",
     "The folder {path} cannot be read. Nothing was restored.", Then::kNothing},
    {RestoreResult::kCommitUnreadable, When::kAlways, Subject::kPath,
     "a restore was cut short, and its note cannot be read",
     "A restore of {database} was cut short, and its note {path} cannot be read. Nothing was "
     "restored.",
     Then::kNothing},
    {RestoreResult::kCannotFinish, When::kAlways, Subject::kDatabase,
     "a restore was cut short and cannot be finished yet ({cause}); nothing was replaced: "
     "{next}, then run qrvdb restore \"{database}\" again",
     "A restore of {database} was cut short and cannot be finished yet ({cause}). Nothing was "
     "replaced. {Next}, then {again}.",
     Then::kNothing},
    {RestoreResult::kNoBackup, When::kAlways, Subject::kDatabase,
     "holds no backup (zt2019fix-backup-*)",
     "That backup is not there any more. Nothing was restored.", Then::kNothing},
    {RestoreResult::kNoCorrectionBackup, When::kAlways, Subject::kDatabase,
     "holds no backup taken before a correction of it: name the one to restore (qrvdb backups "
     "lists them)",
     "That backup is not there any more. Nothing was restored.", Then::kNothing},
    {RestoreResult::kOnlyElsewhere, When::kAlways, Subject::kDatabase,
     "holds no backup taken before a correction here; the newest, {backup}, was taken at "
     "{place}: to restore it, run qrvdb restore \"{database}\" {backup}",
     "The backups of {database} were taken at another place; the newest is {backup}, taken at "
     "{place}. Choose it by its number to restore it. Nothing was restored.",
     Then::kNothing},
    {RestoreResult::kNoteUnreadable, When::kAlways, Subject::kPath,
     "{problem}: {note_advice}; nothing was restored",
     "The note of the backup {path} {problem}. Nothing was restored. Move that backup folder "
     "out of the database folder, then {again}.",
     Then::kNothing},
    {RestoreResult::kNoSuchBackup, When::kAlways, Subject::kPath, "no such backup folder",
     "That backup is not there any more. Nothing was restored.", Then::kNothing},
    {RestoreResult::kIsDatabaseFolder, When::kAlways, Subject::kPath,
     "is the database folder itself, not one of its backups; nothing was restored",
     "{path} is not a backup of {database}. Nothing was restored.", Then::kNothing},
    {RestoreResult::kNotInDatabaseFolder, When::kAlways, Subject::kPath,
     "is not a backup of {database}: only a backup folder inside the database folder is "
     "restored there; nothing was restored",
     "{path} is not a backup of {database}. Nothing was restored.", Then::kNothing},
    {RestoreResult::kNotABackupFolder, When::kAlways, Subject::kPath,
     "is not a backup folder (zt2019fix-backup-*); nothing was restored",
     "{path} is not a backup of {database}. Nothing was restored.", Then::kNothing},
    {RestoreResult::kUnsound, When::kAlways, Subject::kProblemFile,
     "{problem}; nothing was restored",
     "The backup {backup} does not check out ({problem_in}). Nothing was restored. {another}, "
     "or copy its qrvplyr.* files back by hand only if you know they are whole.",
     Then::kListSound},
    {RestoreResult::kOtherDatabase, When::kAlways, Subject::kBackup,
     "was taken of {of}, not of {not_of}; nothing was restored",
     "The backup {backup} was taken of another database, {of}, not of {not_of}. Nothing was "
     "restored.",
     Then::kListSound},
    {RestoreResult::kPlayerFileIsAFolder, When::kAlways, Subject::kPath,
     "is a folder, not a player file: move it out of the database folder first; nothing was "
     "restored",
     "{path} is a folder, not a player file. Move it out of the database folder, then {again}. "
     "Nothing was restored.",
     Then::kNothing},
    {RestoreResult::kPlayerFileInUse, When::kAlways, Subject::kPath,
     "is open in another program: close it first",
     "{path} is open in another program. Close the game, zt2019fix and any program that uses "
     "it, then {again}. Nothing was restored.",
     Then::kNothing},
    {RestoreResult::kPlayerFileReadOnly, When::kAlways, Subject::kPath,
     "cannot be written (it is read-only, or on a drive that cannot be written): clear its "
     "read-only attribute, or copy the game folder to a drive that can be written; nothing was "
     "restored",
     "{path} cannot be written: it is read-only, or on a drive that cannot be written. Clear "
     "its read-only attribute, or copy the game folder to a drive that can be written, then "
     "{again}. Nothing was restored.",
     Then::kNothing},
    {RestoreResult::kPlayerFileUnopenable, When::kAlways, Subject::kPath, "cannot be opened",
     "{path} cannot be opened. Nothing was restored.", Then::kNothing},
    {RestoreResult::kPathTooLong, When::kAlways, Subject::kPath,
     "would be a longer path than Windows takes: move the game folder to a shorter path; "
     "nothing was restored",
     "{path} would be a longer path than Windows takes: move the game folder to a shorter path. "
     "Nothing was restored.",
     Then::kNothing},
    {RestoreResult::kCopyFailed, When::kNoRoomOrRights, Subject::kDatabase,
     "{cause} to restore {backup}; nothing was restored",
     "The restore could not be done ({cause}). Nothing was restored.", Then::kNothing},
    {RestoreResult::kCopyFailed, When::kAlways, Subject::kPath,
     "cannot be copied into {database} ({cause}); nothing was restored",
     "The restore could not be done ({cause}). Nothing was restored.", Then::kNothing},
    {RestoreResult::kCannotKeep, When::kAlways, Subject::kDatabase,
     "the player files that the restore would replace cannot be kept ({cause}); nothing was "
     "restored",
     "The restore could not be done ({cause}). Nothing was restored.", Then::kNothing},
    {RestoreResult::kCannotStart, When::kAlways, Subject::kDatabase,
     "the restore cannot be started ({cause}); nothing was restored",
     "The restore could not be done ({cause}). Nothing was restored.", Then::kNothing},
    {RestoreResult::kCutShort, When::kAlways, Subject::kDatabase,
     "the restore was cut short ({cause}): run qrvdb restore \"{database}\" again to finish "
     "it[; the files it replaces are kept in {kept_path}]",
     "The restore was cut short ({cause}). Put that right, then {again} to finish it.[ The "
     "files it replaces are kept in the backup {kept}.]",
     Then::kNothing},
};

// What to do about a backup folder whose note stops a restore without a name.
std::string NoteAdvice(BackupProblem problem) {
  if (problem == BackupProblem::kSequenceAtLimit) {
    return "move that backup folder out of the database folder, or name the backup to "
           "restore (qrvdb backups lists them)";
  }
  if (problem == BackupProblem::kPathTooLong) {
    return "move the game folder to a shorter path, or name the backup to restore";
  }
  if (problem == BackupProblem::kNoteUnreadable) {
    return "the disk reported a failure; check the disk, or name the backup to restore";
  }
  return "this backup may be the newest, so none is taken without a name; name the one to "
         "restore (qrvdb backups lists them), or move this one out of the database folder";
}

Fields FieldsOf(const RestoreRequest& request, const RestoreOutcome& outcome) {
  Fields fields;
  fields.database = Shown(request.database);
  fields.backup = LastPathName(outcome.backup);
  fields.path = Shown(outcome.path);
  fields.taken = FormatLocalTime(outcome.note.taken);
  fields.place = Shown(outcome.note.identity.place);
  if (outcome.origin == BackupOrigin::kTakenElsewhere) fields.elsewhere = fields.place;
  fields.problem = BackupProblemText(outcome.problem);
  fields.problem_in = ProblemWords(outcome.problem, outcome.problem_file);
  fields.note_advice = NoteAdvice(outcome.problem);
  fields.cause = CauseOf(outcome);
  fields.next = NextStep(outcome);
  fields.Next = AsciiCapitalised(fields.next);
  fields.of = DatabaseWords(NoteDatabase(outcome.note));
  fields.not_of = DatabaseWords(request.identity);
  fields.kept = LastPathName(outcome.kept);
  fields.kept_path = Shown(outcome.kept);
  fields.changed_kept = LastPathName(outcome.changed_kept);
  fields.changed_kept_path = Shown(outcome.changed_kept);
  if (outcome.changed_kept.empty()) {
    fields.only_kept = fields.kept;
    fields.only_kept_path = fields.kept_path;
  }
  fields.replaced = outcome.kept.empty() ? "The folder held no player file before"
                                         : "The files it replaced are kept in the backup " +
                                               fields.kept + ": restoring it undoes this restore";
  return fields;
}

// The value of the field `name`; a name that is no field shows as itself, marked, so that a
// test of every result finds it.
std::string FieldValue(const Fields& fields, std::string_view name) {
  for (const auto& [field_name, member] : kFieldNames) {
    if (field_name == name) return fields.*member;
  }
  return "{?" + std::string(name) + "}";
}

// `words` with each {field} replaced by its value, and each [clause] left out where a field in
// it is empty.
std::string Expand(std::string_view words, const Fields& fields) {
  std::string text;
  std::string clause;
  bool in_clause = false;
  bool clause_empty = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    std::string& to = in_clause ? clause : text;
    const char c = words[at];
    if (c == '[') {
      in_clause = true;
      clause.clear();
      clause_empty = false;
    } else if (c == ']') {
      if (!clause_empty) text += clause;
      in_clause = false;
    } else if (c == '{') {
      const std::size_t end = words.find('}', at);
      const std::string value = FieldValue(fields, words.substr(at + 1, end - at - 1));
      clause_empty = clause_empty || value.empty();
      to += value;
      at = end;
    } else {
      to += c;
    }
  }
  return text;
}

bool NoRoomOrRights(FileResult cause) {
  return cause == FileResult::kNoSpace || cause == FileResult::kDenied;
}

// The row that words `outcome`.
const Wording& WordingOf(const RestoreOutcome& outcome) {
  for (const Wording& wording : kWordings) {
    if (wording.result != outcome.result) continue;
    if (wording.when == When::kAlways || NoRoomOrRights(outcome.cause)) return wording;
  }
  // Every result has a row: the words' tests go through them all, and would find these.
  static constexpr Wording kUnworded{RestoreResult::kCannotStart,
                                     When::kAlways,
                                     Subject::kPath,
                                     "{unworded}",
                                     "{unworded}",
                                     Then::kNothing};
  return kUnworded;
}

std::string SubjectOf(Subject subject, const RestoreRequest& request,
                      const RestoreOutcome& outcome) {
  switch (subject) {
    case Subject::kNone:
      return {};
    case Subject::kDatabase:
      return request.database;
    case Subject::kPath:
      return outcome.path;
    case Subject::kBackup:
      return outcome.backup;
    case Subject::kProblemFile:
      return outcome.problem_file.empty() ? outcome.backup
                                          : JoinPath(outcome.backup, outcome.problem_file);
  }
  return outcome.path;
}

// The disk's answer that decided how a restore ended: the failed backup's of what it would
// replace, where that one failed on the disk, else the restore's own.
FileResult DecidingCause(const RestoreOutcome& outcome) {
  const BackupOutcome& keep = outcome.keep;
  return keep.result == BackupResult::kFailed && keep.cause != FileResult::kOk ? keep.cause
                                                                               : outcome.cause;
}

}  // namespace

CommandLineWords CommandLineRestoreWords(const RestoreRequest& request,
                                         const RestoreOutcome& outcome) {
  const Wording& wording = WordingOf(outcome);
  return {SubjectOf(wording.subject, request, outcome),
          Expand(wording.command_line, FieldsOf(request, outcome)),
          wording.then == Then::kListSound};
}

std::string GuidedRestoreWords(const RestoreRequest& request, const RestoreOutcome& outcome,
                               const GuidedAsking& asking) {
  Fields fields = FieldsOf(request, outcome);
  fields.again = asking.again;
  fields.another = asking.another;
  return Expand(WordingOf(outcome).guided, fields);
}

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

std::string NextStep(const RestoreOutcome& outcome) {
  switch (outcome.keep.result) {
    case BackupResult::kSequenceExhausted:
    case BackupResult::kNoteUnreadable:
      return "move the backup folder named out of the database folder";
    case BackupResult::kPathTooLong:
      return "move the game folder to a shorter path";
    case BackupResult::kNoFreeName:
      return "wait a second";
    case BackupResult::kTaken:
    case BackupResult::kNoPlayerFile:
    case BackupResult::kFolderUnreadable:
    case BackupResult::kRestorePending:
    case BackupResult::kNotWritable:
    case BackupResult::kFailed:
      break;
  }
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

std::string DatabaseWords(const DatabaseIdentity& identity) {
  std::string text = identity.name.empty() ? std::string("an unnamed database") : identity.name;
  if (identity.version >= 0) text += " (version " + std::to_string(identity.version) + ")";
  return text;
}

std::string TakenBeforeWords(const BackupNote& note) {
  if (note.TextKind() != BackupKind::kCorrection || note.players_changed < 0) {
    return note.taken_before;
  }
  return "correcting " + std::to_string(note.players_changed) + " player" +
         (note.players_changed == 1 ? "" : "s");
}

std::string TakenWords(const BackupNote& note) {
  return "taken " + FormatLocalTime(note.taken) + " before " + TakenBeforeWords(note);
}

std::string ProblemWords(BackupProblem problem, const std::string& file) {
  const std::string text = BackupProblemText(problem);
  return file.empty() ? text : file + ": " + text;
}

std::string DescribeBackup(const CheckedBackup& backup) {
  const BackupCheck& check = backup.check;
  if (!check.note_readable)
    return "does not check out: " + ProblemWords(check.problem, check.problem_file);
  std::string about = TakenWords(check.note);
  if (check.origin == BackupOrigin::kOtherDatabase) {
    about += "; taken of " + DatabaseWords(NoteDatabase(check.note)) + ", another database";
  } else if (check.origin == BackupOrigin::kTakenElsewhere) {
    about += "; taken at " + Shown(check.note.identity.place);
  }
  if (check.problem != BackupProblem::kNone) {
    return about + "; does not check out: " + ProblemWords(check.problem, check.problem_file);
  }
  if (check.origin == BackupOrigin::kOtherDatabase) return about + ": not restored here";
  return about + (check.checked_whole() ? "; checks out" : "; not checked yet");
}

}  // namespace qrv
