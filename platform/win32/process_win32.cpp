// The process seam on Windows: GetLocalTime, and the named mutexes that the game and the
// utility hold while they run.
#include <windows.h>

#include "platform/process.h"

namespace qrv {
namespace {

class Win32Process final : public Process {
 public:
  LocalTime Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }

  MutexResult HoldNamedMutex(const std::string& name) override {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // Another user's mutex of that name is refused to us: it exists all the same.
    if (mutex == nullptr) {
      return GetLastError() == ERROR_ACCESS_DENIED ? MutexResult::kInUse : MutexResult::kFailed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      return MutexResult::kInUse;
    }
    // The handle stays open on purpose: the system closes it when the process ends.
    return MutexResult::kHeld;
  }

  OwnedMutex OwnNamedMutex(const std::string& name) override {
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    if (mutex == nullptr) return {MutexResult::kFailed, nullptr};
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      // Held elsewhere: give up whatever this handle holds, and the handle.
      ReleaseMutex(mutex);
      CloseHandle(mutex);
      return {MutexResult::kInUse, nullptr};
    }
    return {MutexResult::kHeld, mutex};
  }
};

}  // namespace

template <>
Process& Installed<Process>::Default() {
  static Win32Process process;
  return process;
}

}  // namespace qrv
