// What every qrvdb command shares: how it shows a path, and its one error line.
#include "tools/qrvdb/commands.h"

#include <cstdio>

#include "platform/platform_path.h"

namespace qrv {

std::string Shown(const std::string& path) {
  return PlatformPath(path);
}

int Fail(const std::string& path, const std::string& text) {
  std::fprintf(stderr, "qrvdb: %s: %s\n", Shown(path).c_str(), text.c_str());
  return kExitFailed;
}

}  // namespace qrv
