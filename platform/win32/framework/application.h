// The application object of a Win32 program: the one global instance that runs the whole
// program from InitInstance, names the profile file and reads it.
#pragma once

#include "platform/win32/framework/windows_api.h"

#include <string>

#include "platform/profile_reader.h"

namespace qrv {

class Dialog;

// Exactly one object of a class derived from Application exists per process, usually a
// global. The entry point calls RunApplication, which calls InitInstance once; when
// InitInstance returns false the program ends without a message loop of its own.
class Application : public ProfileReader {
 public:
  // Registers this object as the process's application object.
  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The program's start-up. True would ask for a message loop; this layer has none, so a
  // program that returns true ends just the same, once ExitInstance has run.
  virtual bool InitInstance() = 0;

  // Runs after InitInstance; its result is the process's exit status. Writes nothing.
  virtual int ExitInstance() { return 0; }

  // The text of `key` in `section` of the private profile file named by profile_file_name;
  // empty when the file, the section or the key is missing, or when no file is named. A
  // relative name is resolved against the current working directory.
  std::string GetProfileString(const char* section, const char* key) override;

  // The module handle that the entry point received.
  HINSTANCE instance_handle = nullptr;

  // The file that GetProfileString reads; empty until the program names one.
  std::string profile_file_name;

  // The program's main window while it runs (not owned): the owner of dialogs that are run
  // without a parent of their own, and of message boxes while it exists.
  Dialog* main_window = nullptr;
};

// Whether an application object exists.
bool HasApplication();

// The process's application object. Only valid while one exists.
Application& CurrentApplication();

// Registers `window_class` unless a class of its name is registered already: true on success.
bool RegisterWindowClass(const WNDCLASSA& window_class);

// The body of the program's entry point: runs InitInstance and then ExitInstance of the
// application object, and returns the exit status.
int RunApplication(HINSTANCE instance);

}  // namespace qrv
