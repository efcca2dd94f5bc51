// A process seam for tests: a clock that says what the test sets, and a named mutex that is
// never really taken (a real one would keep the game's mutex from every other program until
// the test ends): it stands for one, free or held elsewhere as the test says.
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
  // HoldNamedMutex finds the mutex held by another process (kInUse); otherwise kHeld.
  bool mutex_held_elsewhere = false;

  LocalTime Now() override {
    const LocalTime now = time;
    time.second += step_seconds;
    for (; time.second >= 60; time.second -= 60) ++time.minute;
    for (; time.minute >= 60; time.minute -= 60) ++time.hour;
    return now;
  }
  MutexResult HoldNamedMutex(const std::string& name) override {
    mutexes_asked_.push_back(name);
    return mutex_held_elsewhere ? MutexResult::kInUse : MutexResult::kHeld;
  }
  const std::vector<std::string>& mutexes_asked() const { return mutexes_asked_; }

 private:
  std::vector<std::string> mutexes_asked_;
};

}  // namespace qrv::testing
