// A Messages double that records every text shown and every output line.
#pragma once

#include <string>
#include <vector>

#include "platform/messages.h"

namespace qrv::testing {

class RecordingMessages : public Messages {
 public:
  std::vector<std::string> shown;   // every ShowMessage text, in order
  std::vector<std::string> output;  // every WriteOutput text, in order

  void ShowMessage(const char* text) override { shown.emplace_back(text); }
  void WriteOutput(const char* text) override { output.emplace_back(text); }
};

}  // namespace qrv::testing
