// A Messages double that records every text shown and every output line, and a guard that
// installs it for one scope.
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

// Installs `messages` for the lifetime of the guard and restores the ones before.
class ScopedMessages {
 public:
  explicit ScopedMessages(Messages& messages) : previous_(UseMessages(&messages)) {}
  ~ScopedMessages() { UseMessages(previous_); }
  ScopedMessages(const ScopedMessages&) = delete;
  ScopedMessages& operator=(const ScopedMessages&) = delete;

 private:
  Messages* previous_;
};

}  // namespace qrv::testing
