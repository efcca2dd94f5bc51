// The game's mutex, held through the process seam, and the command line's words for a hold
// that failed.
#include "tools/qrvdb/game_mutex.h"

#include <cstdio>

#include "locations/game_folder.h"
#include "tools/qrvdb/commands.h"

namespace qrv {

MutexResult GameMutex::Take() {
  if (held_) return MutexResult::kHeld;
  const MutexResult mutex = process_.HoldNamedMutex(kGameMutexName);
  held_ = mutex == MutexResult::kHeld;
  return mutex;
}

bool GameMutex::Hold() {
  const MutexResult mutex = Take();
  if (mutex == MutexResult::kHeld) return true;
  Print(stderr, mutex == MutexResult::kInUse
                    ? "qrvdb: the game, zt2019fix or another qrvdb is running: close it first\n"
                    : "qrvdb: whether the game, zt2019fix or another qrvdb is running cannot "
                      "be checked\n");
  return false;
}

}  // namespace qrv
