// A WaitState double that notes in a log each time the program starts and stops waiting, so
// that a test sees where a command's work, its messages and its discarded input fall.
#pragma once

#include <string>
#include <vector>

#include "platform/wait_state.h"

namespace qrv::testing {

inline constexpr const char kWaitBegun[] = "wait";
inline constexpr const char kInputDiscarded[] = "input discarded";

class RecordingWaitState final : public WaitState {
 public:
  // Appends to `log` (not owned; it must outlive this double): kWaitBegun when the outermost
  // wait begins, kInputDiscarded when it ends.
  explicit RecordingWaitState(std::vector<std::string>& log) : log_(log) {}

  bool waiting() const { return depth_ > 0; }

  void BeginWait() override {
    if (depth_++ == 0) log_.emplace_back(kWaitBegun);
  }
  void EndWait() override {
    if (depth_ == 0 || --depth_ != 0) return;
    log_.emplace_back(kInputDiscarded);
  }

 private:
  std::vector<std::string>& log_;
  int depth_ = 0;
};

}  // namespace qrv::testing
