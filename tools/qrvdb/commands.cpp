// What every qrvdb command shares: how it shows a path, and its one error line.
#include "tools/qrvdb/commands.h"

#include <cstdio>

#include "platform/platform_path.h"

namespace qrv {

std::string Shown(const std::string& path) {
  // With this platform's separator throughout (what PlatformPath makes of a backslash), also
  // where a path given on the command line used the other.
  const char separator = PlatformPath("\\")[0];
  std::string shown = PlatformPath(path);
  for (char& c : shown) {
    if (c == '/' || c == '\\') c = separator;
  }
  return shown;
}

int Fail(const std::string& path, const std::string& text) {
  std::fprintf(stderr, "qrvdb: %s: %s\n", Shown(path).c_str(), text.c_str());
  return kExitFailed;
}

int Fail(const char* command, const std::string& path, const std::string& text) {
  std::fprintf(stderr, "qrvdb: %s: %s: %s\n", command, Shown(path).c_str(), text.c_str());
  return kExitFailed;
}

}  // namespace qrv
