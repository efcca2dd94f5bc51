// The wait seam: what the user interface shows, and what becomes of the user's input, while a
// command works on the interface's one thread and answers nothing.
#pragma once

#include "platform/installed.h"
#include "platform/messages.h"

namespace qrv {

class WaitState {
 public:
  virtual ~WaitState() = default;

  // The command starts working: the wait cursor shows from now on. Calls nest; only the
  // outermost one changes the cursor.
  virtual void BeginWait() = 0;

  // The command stops working, for good or to show a message: every keystroke and mouse
  // action still waiting to be handled (what the user did while the command worked) is
  // thrown away unhandled, and the cursor of before the wait shows again. Only the call that
  // matches the outermost BeginWait does this; a call without a wait does nothing.
  virtual void EndWait() = 0;
};

// The platform's wait: the wait cursor and the discarding of queued input on Windows;
// nothing at all where the program has no windows.
template <>
WaitState& Installed<WaitState>::Default();

// Waits for as long as it lives. Each message shown meanwhile through the installed Messages
// ends the wait while it shows and begins it again once the user has closed it: the user
// reads it with the normal cursor, and a second click or a key pressed while the command
// worked never reaches the message box's own message loop, which would otherwise handle it
// (run the command again, close the dialog). It is installed as the Messages for its
// lifetime, over the Messages current when the wait began, to which every call goes on; the
// one of before is installed again at its end. Not copyable; lives on the command's stack.
class ScopedWait final : private MessagesWrapper {
 public:
  ScopedWait()
      : MessagesWrapper(Installed<Messages>::Current()),
        wait_(Installed<WaitState>::Current()),
        use_messages_(*this) {
    wait_.BeginWait();
  }
  ~ScopedWait() override { wait_.EndWait(); }
  ScopedWait(const ScopedWait&) = delete;
  ScopedWait& operator=(const ScopedWait&) = delete;

 private:
  void ShowMessage(const char* text) override {
    wait_.EndWait();
    MessagesWrapper::ShowMessage(text);
    wait_.BeginWait();
  }

  WaitState& wait_;
  ScopedUse<Messages> use_messages_;  // this wait as the Messages while it lives
};

}  // namespace qrv
