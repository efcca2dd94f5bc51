// POSIX paths: the system's backslashes become slashes; nothing else changes.
#include "platform/platform_path.h"

namespace qrv {

std::string PlatformPath(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace qrv
