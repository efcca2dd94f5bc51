// Windows takes the system's paths as they stand.
#include "platform/platform_path.h"

namespace qrv {

std::string PlatformPath(const std::string& path) {
  return path;
}

}  // namespace qrv
