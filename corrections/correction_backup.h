// What the correction command learns for its backup, and the backup it takes: whether any
// matched record would really change, the readable report of every match (changes.txt, and
// qrvdb scan's report), and the backup of the player files taken before the first change
// (backups/take_backup.h) with changes.txt beside the copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backups/take_backup.h"
#include "corrections/correction_table.h"
#include "platform/file_layer.h"
#include "platform/process.h"
#include "playerdb/player_record.h"

namespace qrv {

// The matches of a walk of one player file, and what the table would change in them: the one
// definition of "would change" that the correction command and qrvdb scan share. A field
// would change when its bytes differ from what the rule writes.
class PendingChanges {
 public:
  // Forgets what was noted; the next notes are of the database folder `folder`.
  void Start(const std::string& folder);

  // Tests `record` against the table. On a match, notes its lines of the report and how many
  // of the fields its rule sets would change. True on a match; `record` is never changed.
  bool Note(const PlayerRecord& record);

  const std::string& folder() const { return folder_; }
  bool any_change() const { return changed_records_ > 0; }
  std::int64_t matched() const { return matched_; }
  std::int64_t changed() const { return changed_records_; }  // matched records that would change
  std::int64_t changed_fields() const { return changed_fields_; }

  // The readable report of the values that the correction changes (ReadableMatch), with its
  // closing line (ReadableChangeSummary): what changes.txt keeps.
  std::string Report() const;
  // The report's lines for the last record noted (ReadableMatch), for a caller that shows them
  // as the walk goes.
  const std::string& last_lines() const { return last_lines_; }

 private:
  std::string folder_;
  std::string lines_;
  std::string last_lines_;
  std::int64_t matched_ = 0;
  std::int64_t changed_records_ = 0;
  std::int64_t changed_fields_ = 0;
};

// The text of changes.txt for the backup `backup_name` of `changes.folder()`, taken at `taken`:
// a header on what the file is and how to undo, then the report, CR LF line ends.
std::string ChangesText(const PendingChanges& changes, const std::string& backup_name,
                        const LocalTime& taken);

// The correction command's backup: every player file of changes.folder() (a database of
// `version`), with changes.txt, through `files` and `process`.
BackupOutcome BackUpPlayerFiles(FileLayer& files, Process& process, const PendingChanges& changes,
                                std::int32_t version);

}  // namespace qrv
