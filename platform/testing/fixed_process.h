// A process seam for tests: a clock that says what the test sets, and a named mutex that is
// never really taken (a real one would keep the game's mutex from every other program until
// the test ends): it stands for one, free, held elsewhere or not to be made, as the test says.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace qrv::testing {

class FixedProcess final : public Process {
 public:
  // What Now() gives; each call moves it on by `step_seconds` (0: it stands still).
  LocalTime time{2026, 12, 20, 13, 45, 10};
  int step_seconds = 0;
  // HoldNamedMutex and OwnNamedMutex find the mutex held by another process (kInUse); otherwise
  // kHeld, unless it cannot be made (kFailed).
  bool mutex_held_elsewhere = false;
  bool mutex_cannot_be_made = false;

  LocalTime Now() override {
    const LocalTime now = time;
    time.second += step_seconds;
    for (; time.second >= 60; time.second -= 60) ++time.minute;
    for (; time.minute >= 60; time.minute -= 60) ++time.hour;
    return now;
  }
  MutexResult HoldNamedMutex(const std::string& name) override {
    mutexes_asked_.push_back(name);
    if (mutex_cannot_be_made) return MutexResult::kFailed;
    return mutex_held_elsewhere ? MutexResult::kInUse : MutexResult::kHeld;
  }
  // With kHeld, the handle is owned_mutex_handle(): no system handle, only one to compare.
  OwnedMutex OwnNamedMutex(const std::string& name) override {
    const MutexResult result = HoldNamedMutex(name);
    return {result, result == MutexResult::kHeld ? owned_mutex_handle() : nullptr};
  }
  // The names asked for by either call, in order.
  const std::vector<std::string>& mutexes_asked() const { return mutexes_asked_; }
  void* owned_mutex_handle() { return &owned_mutex_; }

 private:
  std::vector<std::string> mutexes_asked_;
  char owned_mutex_ = 0;
};

}  // namespace qrv::testing
