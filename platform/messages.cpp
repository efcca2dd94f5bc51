// The installed messages.
#include "platform/messages.h"

namespace qrv {
namespace {
// Process-wide and not owned: UseMessages swaps it and returns the old pointer; while null,
// CurrentMessages uses DefaultMessages().
Messages* installed = nullptr;
}  // namespace

Messages& CurrentMessages() {
  return installed != nullptr ? *installed : DefaultMessages();
}

Messages* UseMessages(Messages* messages) {
  Messages* previous = installed;
  installed = messages;
  return previous;
}

}  // namespace qrv
