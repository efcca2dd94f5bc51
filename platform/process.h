// The process seam: the local clock, which names and dates backups, and the system-wide named
// mutex that the game and the utility hold while they run. One implementation per platform
// (platform/posix/process_posix.cpp, platform/win32/process_win32.cpp); ProcessWrapper, the
// forwarding base of a decorator; a double in platform/testing/fixed_process.h.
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

// The outcome of HoldNamedMutex and OwnNamedMutex. Never dropped: going on without knowing
// whether the game runs is what the mutex exists to prevent.
// (clang-format 14 takes the attribute for the start of an initializer.)
// clang-format off
enum class [[nodiscard]] MutexResult {
  kHeld,    // the mutex is ours until the process ends
  kInUse,   // another process holds it
  kFailed,  // it could not be checked
};
// clang-format on

// What OwnNamedMutex gives back.
struct [[nodiscard]] OwnedMutex {
  MutexResult result;
  // With kHeld, the system's handle of the mutex (a HANDLE on Windows), else nullptr. Its
  // keeper never closes it: the thread owns the mutex until the process ends, and the system
  // releases and closes it then.
  void* handle;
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

  // The utility's hold of the mutex: creates the system-wide named mutex `name` owned by the
  // calling thread and gives back its handle. kInUse when the mutex existed already: the handle
  // this call got of it is released and closed before it returns. kFailed when no handle of it
  // could be made, whatever the reason (also where HoldNamedMutex would say kInUse). kHeld
  // with no handle where the platform has no named mutexes (POSIX).
  virtual OwnedMutex OwnNamedMutex(const std::string& name) = 0;
};

// A process that forwards every call, unchanged, to another: the base of a process that
// changes some calls (keeps a mutex once held, moves the clock) and passes the rest on, so
// that it overrides only those. The wrapped process is not owned and must outlive the wrapper.
class ProcessWrapper : public Process {
 public:
  explicit ProcessWrapper(Process& wrapped) : wrapped_(wrapped) {}

  LocalTime Now() override { return wrapped_.Now(); }
  MutexResult HoldNamedMutex(const std::string& name) override {
    return wrapped_.HoldNamedMutex(name);
  }
  OwnedMutex OwnNamedMutex(const std::string& name) override {
    return wrapped_.OwnNamedMutex(name);
  }

 protected:
  // The process every call goes to.
  Process& wrapped() const { return wrapped_; }

 private:
  Process& wrapped_;
};

// The platform's process.
template <>
Process& Installed<Process>::Default();

}  // namespace qrv
