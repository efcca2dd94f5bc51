// The game's mutex as qrvdb holds it while it restores: through the process seam, from its
// first successful hold until the tool ends.
#pragma once

#include "platform/process.h"

namespace qrv {

// The game's mutex (locations/game_folder.h), held from its first successful hold until the
// process ends: the game and the utility then stay out while qrvdb restores. A hold that failed
// is tried again next time.
class GameMutex {
 public:
  explicit GameMutex(Process& process) : process_(process) {}

  // True when the mutex is held; false after the error line saying why not.
  bool Hold();
  // The same without a word: kHeld when it is held (also from an earlier hold), else why not.
  MutexResult Take();

 private:
  Process& process_;
  bool held_ = false;
};

}  // namespace qrv
