// Messages on Windows: modal boxes with an OK button, the warning icon and the application
// title as caption, owned by the main dialog while it exists.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/win32/message_box.h"

namespace qrv {
namespace {

HWND message_owner = nullptr;

class MessageBoxes final : public Messages {
 public:
  void ShowMessage(const char* text) override {
    const std::string caption = ApplicationTitle();
    MessageBoxA(message_owner, text, caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  void WriteOutput(const char* text) override {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
};

}  // namespace

void SetMessageOwner(HWND owner) {
  message_owner = owner;
}

std::string ApplicationTitle() {
  char module[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, module, sizeof(module));
  std::string name(module, length < sizeof(module) ? length : 0);
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

template <>
Messages& Installed<Messages>::Default() {
  static MessageBoxes messages;
  return messages;
}

}  // namespace qrv
