// The words for every way a restore ends: each result has them, for both audiences, with
// every field filled.
#include "tools/qrvdb/backup_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

// Whether `result` is in AllResults: a switch without a default, so that a result added to
// RestoreResult fails to compile here (-Wswitch) until it is listed, and then worded.
constexpr bool Listed(RestoreResult result) {
  switch (result) {
    case RestoreResult::kRestored:
    case RestoreResult::kFinished:
    case RestoreResult::kAlreadyHolds:
    case RestoreResult::kNoSuchFolder:
    case RestoreResult::kFolderUnreadable:
    case RestoreResult::kCommitUnreadable:
    case RestoreResult::kCannotFinish:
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
    case RestoreResult::kCopyFailed:
    case RestoreResult::kCannotKeep:
    case RestoreResult::kCannotStart:
    case RestoreResult::kCutShort:
      return true;
  }
  return false;
}

std::vector<RestoreResult> AllResults() {
  std::vector<RestoreResult> all;
  for (int value = 0; Listed(static_cast<RestoreResult>(value)); ++value) {
    all.push_back(static_cast<RestoreResult>(value));
  }
  return all;
}

// An outcome of `result` with every field the words may use.
RestoreOutcome FullOutcome(RestoreResult result, FileResult cause) {
  RestoreOutcome outcome;
  outcome.result = result;
  outcome.cause = cause;
  outcome.path = "Databases\\zt2019\\qrvplyr.dat";
  outcome.backup = "Databases\\zt2019\\zt2019fix-backup-20240102-080000";
  outcome.note.identity.name = "League2020";
  outcome.note.identity.place = "C:\\Other\\Databases\\League2020";
  outcome.problem = BackupProblem::kDifferentContents;
  outcome.problem_file = "qrvplyr.dat";
  outcome.kept = "Databases\\zt2019\\zt2019fix-backup-20240103-090000";
  outcome.origin = BackupOrigin::kTakenElsewhere;
  return outcome;
}

TEST(BackupWordsTest, EveryResultIsWordedWithEveryFieldFilled) {
  RestoreRequest request;
  request.database = "Databases\\zt2019";
  request.identity.name = "zt2019";
  request.identity.version = 11;
  const std::vector<RestoreResult> all = AllResults();
  ASSERT_EQ(all.size(), 26u);  // the results listed above, in the enum's order from 0
  for (const RestoreResult result : all) {
    for (const FileResult cause : {FileResult::kNoSpace, FileResult::kFailed}) {
      const RestoreOutcome outcome = FullOutcome(result, cause);
      const CommandLineWords line = CommandLineRestoreWords(request, outcome);
      const std::string guided = GuidedRestoreWords(request, outcome, {"choose 2 again", "Pick"});
      for (const std::string& words : {line.text, guided}) {
        SCOPED_TRACE(words);
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(words.find_first_of("{}[]"), std::string::npos);
      }
      // The command line names a file or folder exactly where the folder does not hold the
      // backup's files: its line is then an error.
      EXPECT_EQ(line.subject.empty(), outcome.holds_backup()) << static_cast<int>(result);
    }
  }
}

// A clause in brackets is there only with its field: a restore taken here says no place, one
// whose finish kept nothing of its own says only what it replaced.
TEST(BackupWordsTest, LeavesOutAClauseWhoseFieldIsEmpty) {
  RestoreRequest request;
  request.database = "DB";
  RestoreOutcome outcome;
  outcome.result = RestoreResult::kFinished;
  outcome.backup = "DB\\B";
  outcome.kept = "DB\\K";
  EXPECT_EQ(CommandLineRestoreWords(request, outcome).text,
            "Finished the restore of B that was cut short: DB holds its player files again; "
            "the files it replaced are kept in " +
                Shown("DB\\K"));
  outcome.changed_kept = "DB\\C";
  EXPECT_EQ(GuidedRestoreWords(request, outcome, {"again", "another"}),
            "Finished the restore of B that was cut short: DB holds its player files again. The "
            "player files as they were before it finished are kept in the backup C.");
  outcome.kept.clear();
  outcome.changed_kept.clear();
  EXPECT_EQ(GuidedRestoreWords(request, outcome, {"again", "another"}),
            "Finished the restore of B that was cut short: DB holds its player files again.");
}

}  // namespace
}  // namespace qrv
