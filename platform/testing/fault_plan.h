// When a fault double's fault hits: one count of calls, shared by every double that a test
// hands the same plan, and one way of saying which calls fail. A sweep arms a plan for call
// 1, 2, 3 ... of a run until a run ends without the fault being met.
#pragma once

#include <set>

namespace qrv {

class FaultPlan {
 public:
  enum class Mode {
    kOnce,        // only call `at` fails
    kPersistent,  // every call from `at` on fails, as after a lost disk
  };

  FaultPlan() = default;
  // Call number `at` (counting from 1; 0 never) fails, and with kPersistent every later one.
  explicit FaultPlan(long at, Mode mode = Mode::kOnce) { Arm(at, mode); }

  void Arm(long at, Mode mode = Mode::kOnce) {
    at_.clear();
    if (at > 0) at_.insert(at);
    mode_ = mode;
  }
  // Call `also` fails as well (a second fault in one run: the clean-up after the first).
  void AlsoFail(long also) { at_.insert(also); }

  // Counts one call; true when it is to fail.
  bool Hit() {
    ++calls_;
    const bool hit = at_.count(calls_) != 0 ||
                     (mode_ == Mode::kPersistent && !at_.empty() && calls_ >= *at_.begin());
    faulted_ = faulted_ || hit;
    return hit;
  }

  long calls() const { return calls_; }      // calls counted so far, the failing ones included
  bool faulted() const { return faulted_; }  // some call failed

 private:
  std::set<long> at_;
  Mode mode_ = Mode::kOnce;
  long calls_ = 0;
  bool faulted_ = false;
};

}  // namespace qrv
