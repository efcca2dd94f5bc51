// The message seam: what the user is told, and the one line written to standard output.
#pragma once

#include "platform/installed.h"

namespace qrv {

class Messages {
 public:
  virtual ~Messages() = default;

  // Shows `text` in a modal message box with an OK button only, the warning icon and the
  // application title as caption; returns once the user has closed it.
  virtual void ShowMessage(const char* text) = 0;

  // Writes `text` exactly as it stands to the process's standard output.
  virtual void WriteOutput(const char* text) = 0;
};

// A Messages that forwards every call, unchanged, to another: the base of a Messages that
// changes some calls and passes the rest on, so that it overrides only those. The wrapped
// Messages is not owned and must outlive the wrapper.
class MessagesWrapper : public Messages {
 public:
  explicit MessagesWrapper(Messages& wrapped) : wrapped_(wrapped) {}

  void ShowMessage(const char* text) override { wrapped_.ShowMessage(text); }
  void WriteOutput(const char* text) override { wrapped_.WriteOutput(text); }

 protected:
  // The Messages every call goes to.
  Messages& wrapped() const { return wrapped_; }

 private:
  Messages& wrapped_;
};

// The platform's messages: message boxes on Windows, standard error and output elsewhere.
template <>
Messages& Installed<Messages>::Default();

inline void ShowMessage(const char* text) {
  Installed<Messages>::Current().ShowMessage(text);
}
inline void WriteOutput(const char* text) {
  Installed<Messages>::Current().WriteOutput(text);
}

}  // namespace qrv
