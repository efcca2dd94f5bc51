// Start-up and shutdown of the program.
#include "app/patch_app.h"

#include "platform/messages.h"
#include "playerdb/player_file.h"
#include "ui/patch_dlg.h"

namespace qrv {

CPatchApp::CPatchApp() : wanted_version(kWantedVersion), instance_name(kGameMutexName) {}

bool CPatchApp::InitInstance() {
  // There is no control hosting to enable and no three-dimensional control look to switch on:
  // plain Win32 controls have both already.

  // The single-instance guard comes first, before anything is read: the game holds this mutex
  // too, so its existence means the game or another copy runs and the databases are in use.
  instance_mutex = CreateMutexA(nullptr, TRUE, instance_name);
  if (instance_mutex == nullptr) {
    ShowMessage(kNoHandleMessage);
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    ReleaseMutex(instance_mutex);
    CloseHandle(instance_mutex);
    instance_mutex = nullptr;
    ShowMessage(kAlreadyRunningMessage);
    return false;
  }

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
  settings.Load(*this, Installed<FileLayer>::Current(), ".", wanted_version);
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
    CPatchDlg dialog(settings, nullptr);
    main_window = &dialog;
    dialog.DoModal();
    CloseDatabaseLibrary();
    main_window = nullptr;
  }
  return false;
}

}  // namespace qrv
