// The wait where the program has no windows: no cursor to change and no input queue to clear.
#include "platform/wait_state.h"

namespace qrv {
namespace {

class NoWait final : public WaitState {
 public:
  void BeginWait() override {}
  void EndWait() override {}
};

}  // namespace

template <>
WaitState& Installed<WaitState>::Default() {
  static NoWait wait;
  return wait;
}

}  // namespace qrv
