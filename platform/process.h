// The process seam: the local clock, which names and dates backups, and the system-wide named
// mutex that the game and the utility hold while they run. One implementation per platform
// (platform/posix/process_posix.cpp, platform/win32/process_win32.cpp); a double in
// platform/testing/fixed_process.h.
#pragma once

#include <string>

#include "platform/installed.h"

namespace qrv {

// A moment of the local clock, as the platform's calendar gives it.
struct LocalTime {
  int year;    // four digits
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 59 (60 for a leap second, where the platform reports one)
};

// The outcome of HoldNamedMutex.
enum class MutexResult {
  kHeld,    // the mutex is ours until the process ends
  kInUse,   // another process holds it
  kFailed,  // it could not be checked
};

class Process {
 public:
  virtual ~Process() = default;

  // The local time now.
  virtual LocalTime Now() = 0;

  // Creates the system-wide named mutex `name` and holds it until the process ends, so that
  // the programs that refuse to start while it exists (the game, the utility) stay out.
  // kHeld where the platform has no named mutexes (POSIX).
  virtual MutexResult HoldNamedMutex(const std::string& name) = 0;
};

// The platform's process.
template <>
Process& Installed<Process>::Default();

}  // namespace qrv
