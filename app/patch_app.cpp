// Start-up and shutdown of the program.
#include "app/patch_app.h"

#include "platform/messages.h"
#include "playerdb/player_file.h"
#include "ui/patch_dlg.h"

namespace qrv {

CPatchApp::CPatchApp() : wanted_version(kWantedVersion), instance_name("Quorvathv11") {}

bool CPatchApp::InitInstance() {
  // 1. There is no control hosting to enable and no three-dimensional control look to switch
  //    on: plain Win32 controls have both already.

  // 2. The game holds this mutex too, so its existence means the game or another copy runs.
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

  // 3. A class record that is all zero but its name. No window of it is ever created.
  WNDCLASSA window_class{};
  window_class.lpszClassName = instance_name;
  if (!RegisterWindowClass(window_class)) {
    ShowMessage(kNoClassMessage);
    return false;
  }

  // 4. Relative to the current working directory: the program is started in the game folder.
  profile_file_name = kProfileFileName;

  // 5, 6. Only slots holding a database of the wanted version stay filled.
  settings.Load(*this, wanted_version);
  if (settings.CountLocations() == 0) {
    ShowMessage(kNotGameFolderMessage);
    return false;
  }

  // 7.
  if (!OpenDatabaseLibrary()) {
    ShowMessage(kNoLibraryMessage);
    return false;
  }

  // 8. Whichever way the dialog closes, the library is ended.
  {
    CPatchDlg dialog(nullptr);
    main_window = &dialog;
    dialog.DoModal();

    // 9.
    CloseDatabaseLibrary();

    // 10.
    main_window = nullptr;
  }
  return false;
}

}  // namespace qrv
