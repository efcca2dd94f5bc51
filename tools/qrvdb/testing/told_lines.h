// What qrvdb's tests expect of its lines: the error line for a path, wrapped by the tool's one
// rule (base/wrapped_text.h), and a text's messages with their continuations joined, so that
// a test states what is said whatever length the paths of its clone give the lines.
#pragma once

#include <string>
#include <vector>

#include "base/wrapped_text.h"
#include "platform/platform_path.h"

namespace qrv::testing {

// "qrvdb: PATH: TEXT" (with "COMMAND: " after "qrvdb: " when one is given) as the tool writes
// it: the path as this platform writes paths, the line wrapped into 79 columns.
inline std::string ErrorLine(const std::string& path, const std::string& text,
                             const std::string& command = "") {
  return WrapLines("qrvdb: " + (command.empty() ? "" : command + ": ") +
                   Unbreakable(PlatformPath(path)) + ": " + text + "\n");
}

// The messages of `text`: each line with the lines after it that are led by a blank (its
// continuations) joined on, one blank between the pieces.
inline std::vector<std::string> Messages(const std::string& text) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead != 0 && lead != std::string::npos && !messages.empty()) {
      messages.back() +=
          (messages.back().back() == '\\' || messages.back().back() == '/' ? "" : " ") +
          line.substr(lead);
    } else {
      messages.push_back(line);
    }
    start = end + 1;
  }
  return messages;
}

}  // namespace qrv::testing
