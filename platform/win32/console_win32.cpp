// The console seam on Windows: the processes attached to the program's console. A console
// that a folder window opened for the program holds it alone; a prompt's holds the prompt too.
#include <windows.h>

#include "platform/console.h"

namespace qrv {
namespace {

class Win32Console final : public Console {
 public:
  bool HasConsoleToItself() override {
    // Room for two: the count is all that matters, and a list too small for every process
    // still returns how many there are. 0 (no console, or the call failed) is not "alone".
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
  }
};

}  // namespace

template <>
Console& Installed<Console>::Default() {
  static Win32Console console;
  return console;
}

}  // namespace qrv
