// Start-up and shutdown of the program.
#include "app/patch_app.h"

#include "platform/file_layer.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "playerdb/player_file.h"
#include "ui/patch_dlg.h"

namespace qrv {

CPatchApp::CPatchApp() : wanted_version(kWantedVersion), instance_name(kGameMutexName) {}

bool CPatchApp::InitInstance() {
  // There is no control hosting to enable and no three-dimensional control look to switch on:
  // plain Win32 controls have both already.

  // The program's file layer and process, read here once and handed down to all that uses them.
  FileLayer& files = Installed<FileLayer>::Current();
  Process& process = Installed<Process>::Current();

  // The single-instance guard comes first, before anything is read.
  if (!HoldInstanceMutex(process)) return false;

  // The game looks for a window class of the same name; the class record is all zero but its
  // name, and no window of it is ever created.
  WNDCLASSA window_class{};
  window_class.lpszClassName = instance_name;
  if (!RegisterWindowClass(window_class)) {
    ShowMessage(kNoClassMessage);
    return false;
  }

  // The settings file is named before the settings are loaded, relative to the current working
  // directory: the program is started in the game folder.
  profile_file_name = kProfileFileName;

  // Only slots holding a database of the wanted version stay filled; without one there is
  // nothing to correct, and the program was most likely started outside the game folder.
  settings.Load(*this, files, ".", wanted_version);
  if (settings.CountLocations() == 0) {
    ShowMessage(kNotGameFolderMessage);
    return false;
  }

  // The database library is started only once there is a database to work on, and before the
  // dialog, whose command reads the player files through it.
  if (!OpenDatabaseLibrary()) {
    ShowMessage(kNoLibraryMessage);
    return false;
  }

  // The dialog is the program's main window while it runs, so message boxes are owned by it.
  // Whichever way it closes, the library is ended; the main window is cleared only then, as
  // the dialog object ends with this block.
  {
    CPatchDlg dialog(settings, files, process, nullptr);
    main_window = &dialog;
    dialog.DoModal();
    CloseDatabaseLibrary();
    main_window = nullptr;
  }
  return false;
}

bool CPatchApp::HoldInstanceMutex(Process& process) {
  // The game holds this mutex too, so its existence means the game or another copy runs and
  // the databases are in use.
  const OwnedMutex mutex = process.OwnNamedMutex(instance_name);
  switch (mutex.result) {
    case MutexResult::kHeld:
      instance_mutex = mutex.handle;
      return true;
    case MutexResult::kInUse:
      ShowMessage(kAlreadyRunningMessage);
      return false;
    case MutexResult::kFailed:
      ShowMessage(kNoHandleMessage);
      return false;
  }
  return false;
}

}  // namespace qrv
