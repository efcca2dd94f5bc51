// The wait on Windows: the wait cursor while a command works, and the input that arrived
// meanwhile taken off the thread's queue unhandled when it ends.
#include <windows.h>

#include "platform/wait_state.h"

namespace qrv {
namespace {

// The messages of user input: keys (with the characters they make), mouse actions in a
// window's client area, and mouse actions on its frame, caption and buttons.
struct MessageRange {
  UINT first;
  UINT last;
};
constexpr MessageRange kInputMessages[] = {
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
};

class WaitCursorAndDiscardedInput final : public WaitState {
 public:
  void BeginWait() override {
    if (depth_++ == 0) cursor_before_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  }

  void EndWait() override {
    if (depth_ == 0 || --depth_ != 0) return;
    DiscardInput();
    SetCursor(cursor_before_);
  }

 private:
  // The thread handles no messages while the command works, so whatever the user did then
  // still waits in its queue, addressed to the windows that were under the mouse or had the
  // focus at the time. PeekMessage first delivers the messages that other threads have sent
  // meanwhile, as every message loop does; those are no user input. (PM_QS_INPUT and
  // PM_QS_POSTMESSAGE would leave them waiting, but Wine then overlooks posted input for as
  // long as a sent message waits.)
  static void DiscardInput() {
    MSG message;
    for (const MessageRange& range : kInputMessages) {
      while (PeekMessageA(&message, nullptr, range.first, range.last, PM_REMOVE)) {
      }
    }
  }

  int depth_ = 0;
  HCURSOR cursor_before_ = nullptr;
};

}  // namespace

template <>
WaitState& Installed<WaitState>::Default() {
  static WaitCursorAndDiscardedInput wait;
  return wait;
}

}  // namespace qrv
