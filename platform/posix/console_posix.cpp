// The console seam on POSIX: a program here is started from a shell or by another program,
// never in a console window of its own.
#include "platform/console.h"

namespace qrv {
namespace {

class PosixConsole final : public Console {
 public:
  bool HasConsoleToItself() override { return false; }
  // A terminal here shows the bytes as the locale reads them: nothing to convert.
  void Write(std::FILE* stream, std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stream);
  }
};

}  // namespace

template <>
Console& Installed<Console>::Default() {
  static PosixConsole console;
  return console;
}

}  // namespace qrv
