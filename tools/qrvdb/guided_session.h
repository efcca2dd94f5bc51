// What the guided mode's screens share: the session, and the screens that more than one way
// in leads to (the menu of a game folder, the backups of a database, the offer of one).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "platform/file_layer.h"
#include "platform/process.h"
#include "tools/qrvdb/backup_words.h"
#include "tools/qrvdb/conversation.h"
#include "tools/qrvdb/game_mutex.h"

namespace qrv {

// What a guided session holds for all its screens: the player's side, the seams it works
// through, how the player asks for a restore again after a refusal, and the game's mutex, held
// from the first restore on (a second hold by this process would find it taken on Windows).
struct Session {
  Session(Conversation& talk, FileLayer& files, Process& process, GuidedAsking asking)
      : talk(talk), files(files), process(process), asking(asking), mutex(process) {}

  Conversation& talk;
  FileLayer& files;
  Process& process;
  GuidedAsking asking;
  GameMutex mutex;
};

inline constexpr char kNoGameFolderTitle[] =
    "qrvdb: looks after the player databases of a game folder\n\n";
inline constexpr char kChooseAnother[] = "Choose another backup";
inline constexpr char kDropAnother[] = "Drop another backup of this database on qrvdb.exe";
inline constexpr char kByHand[] =
    ", or copy its qrvplyr.* files back by hand only if you know they are whole.";

// What an offer of a restore came to.
enum class Asked { kNo, kRestored, kFailed, kBack };

// The guided mode in the game folder `folder` (guided_menu.cpp): returns the exit status.
int Guide(Session& session, const std::string& folder);

// The backups of `database`, by their notes and lengths, newest first; false when the folder
// cannot be listed, after a line saying so (led by `indent` blanks).
bool BackupsOf(Session& session, const std::string& database, std::size_t indent,
               std::vector<CheckedBackup>* backups);

// Offers the restore of `listed` into `database`, saying what it will do, once the backup has
// been read whole: one that does not check out is refused before the question, with its cause,
// and one whose files the folder holds already is told so, and not offered. A restore cut
// short is offered to be finished instead. Changes *status to 1 when the input ended or the
// restore failed.
Asked OfferRestore(Session& session, const std::string& database, const CheckedBackup& listed,
                   const DatabaseIdentity& identity, int* status);

// The backups of `database` (shown as `shown`), offered by number, listed a screen at a time;
// the restore of the one chosen after a Y.
Asked ChooseBackupOf(Session& session, const std::string& database, const std::string& shown,
                     int* status);

}  // namespace qrv
