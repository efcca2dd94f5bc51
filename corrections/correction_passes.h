// The correction command: a counting pass and, when it found matches, an applying pass over
// the player file of the database chosen in the database list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corrections/correction_backup.h"
#include "locations/game_settings.h"
#include "platform/database_list.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

struct PlayerFile;

inline constexpr const char kNoMatchMessage[] =
    "No matching players found -- the selected database does not appear to be based on the "
    "zt2019 Season";
inline constexpr const char kSuccessMessage[] =
    "The corrected ratings have been applied successfully.";
inline constexpr const char kNoSelectionMessage[] = "No database selected";
inline constexpr const char kWrongVersionMessage[] =
    "The selected database is not in version 11 format.";
inline constexpr const char kRewriteFailedFormat[] =
    "Attempt to update player (%d: %s) failed -- aborting update process";
inline constexpr const char kReadErrorLine[] = "Unable to read player database\n";
inline constexpr const char kReadErrorMessage[] = "Unable to read player database";
// Shown in place of the success when the applying pass's close is refused: our engine then
// keeps its journal, and the next open rolls the rewrites back. Running the command again is
// harmless; a second press in the same run could meet the file the library kept open.
inline constexpr const char kMayNotBeSavedMessage[] =
    "The corrections may not have been saved. Close zt2019fix, start it again and make the "
    "corrections again.";
inline constexpr const char kBackupFailedMessage[] =
    "Unable to back up the player database -- no corrections were made";
// The second line of every message of the command while a restore of the database, cut short,
// waits to be finished.
inline constexpr const char kRestorePendingLine[] =
    "A restore of this database was cut short: double-click qrvdb.exe in the game folder, "
    "or run qrvdb restore with this database's folder, to finish it.";

// The main dialog's part in the correction command. The dialog derives from it and gives it
// its database list and the application's settings; everything else happens here, through
// the file layer and the process it is given and the installed database library, messages
// and wait state, so that the passes run the same in native tests.
class CorrectionPasses {
 public:
  // The passes read the version marks and look for a restore cut short through `files`, and
  // take the backup through `files` and `process`; both must outlive the passes.
  CorrectionPasses(FileLayer& files, Process& process) : files_(files), process_(process) {}
  virtual ~CorrectionPasses() = default;

  // Number of records that the rules matched in the latest pass.
  std::int32_t matched_count = 0;

  // The handler of "Make corrections to the selected database". When the counting pass found
  // a record that would really change, the player file is backed up (BackUpPlayerFiles)
  // before the applying pass; a backup that fails ends the command with its message. The
  // command runs as one wait of the installed WaitState (ScopedWait), which each of its
  // messages interrupts.
  void OnMakeCorrections();

  // Which of the command's passes: the counting one opens the file read-only and writes nothing;
  // the applying one opens it exclusively and rewrites the matched records.
  enum class Pass { kCounting, kApplying };

  // One pass; counting opens the file read-only and writes nothing. True when the file was
  // read to its end and, applying, closed; false when the pass stopped after showing its own
  // message (no selection, another version, the open refused, a rewrite refused, a read
  // error, the applying pass's close refused).
  bool RunCorrectionPass(Pass pass);

 protected:
  virtual DatabaseList& database_list() = 0;
  virtual const GameSettings& game_settings() const = 0;

  // The file layer the passes were given.
  FileLayer& file_layer() const { return files_; }

 private:
  // The steps of a pass; each gives false (no slot) after showing its own message.
  // The slot of the database selected in the list, when that database is of the wanted version.
  std::optional<int> SelectedSlot();
  // Opens the player file of `slot` for `pass`.
  bool OpenPlayerFile(Pass pass, int slot, PlayerFile& file);
  // Reads `file` to its end, noting each match (counting) or rewriting it (applying); closes
  // the file when it stops early.
  bool WalkPlayerFile(Pass pass, PlayerFile& file);
  // Closes `file` at the end of its walk.
  bool ClosePlayerFile(Pass pass, PlayerFile& file);

  // A message's second line while a restore of the counted database waits to be finished:
  // "\n" and kRestorePendingLine, or "".
  std::string PendingRestoreLine() const;

  FileLayer& files_;
  Process& process_;
  // What the latest counting pass found for the backup.
  PendingChanges pending_changes_;
  // The name of the backup taken by the command now running, "" where none was taken.
  std::string backup_name_;
};

}  // namespace qrv
