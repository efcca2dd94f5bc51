// Messages where there are no message boxes: the text goes to standard error as one line.
#include <cstdio>

#include "platform/messages.h"

namespace qrv {
namespace {

class StreamMessages final : public Messages {
 public:
  void ShowMessage(const char* text) override { std::fprintf(stderr, "%s\n", text); }
  void WriteOutput(const char* text) override {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
};

}  // namespace

template <>
Messages& Installed<Messages>::Default() {
  static StreamMessages messages;
  return messages;
}

}  // namespace qrv
