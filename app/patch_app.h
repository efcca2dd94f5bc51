// The program's application object: start-up checks, the database library's lifetime and the
// main dialog's modal run.
#pragma once

#include "platform/win32/framework/windows_api.h"

#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "locations/game_settings.h"
#include "platform/process.h"
#include "platform/win32/framework/application.h"

namespace qrv {

inline constexpr const char kNoHandleMessage[] = "Unable to establish application handle";
inline constexpr const char kAlreadyRunningMessage[] =
    "Quorvath or this utility is already running";
inline constexpr const char kNoClassMessage[] = "Unable to register class";
inline constexpr const char kNotGameFolderMessage[] =
    "ERROR:  This program must be started from within the QRV v11 game folder.";
inline constexpr const char kNoLibraryMessage[] = "Unable to load database DLL";

class CPatchApp : public Application {
 public:
  CPatchApp();

  // The whole run: each failed check shows its one message; always false, so the process
  // ends as soon as this returns.
  bool InitInstance() override;

  // The game's database locations, loaded once at start-up.
  GameSettings settings;

  // The only database format version the program works on.
  DatabaseVersion wanted_version;

  // The mutex that the game holds too; owned from start-up until the process ends, never
  // released or closed once created.
  HANDLE instance_mutex = nullptr;

  // The name of the mutex and of the window class.
  const char* instance_name;

 private:
  // Takes the mutex named instance_name through `process`, owned, into instance_mutex: false
  // after showing why not (kAlreadyRunningMessage, kNoHandleMessage).
  bool HoldInstanceMutex(Process& process);
};

}  // namespace qrv
