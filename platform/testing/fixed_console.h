// A console seam for tests: the program has its console to itself or not, as the test says.
#pragma once

#include "platform/console.h"

namespace qrv::testing {

class FixedConsole final : public Console {
 public:
  bool to_itself = false;  // what HasConsoleToItself says

  bool HasConsoleToItself() override { return to_itself; }
  void Write(std::FILE* stream, std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stream);
  }
};

}  // namespace qrv::testing
