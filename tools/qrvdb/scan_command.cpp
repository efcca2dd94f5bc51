// qrvdb scan: not built yet.
#include <cstdio>

#include "tools/qrvdb/commands.h"

namespace qrv {

int RunScan(int, char**) {
  std::fputs("qrvdb: scan is not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace qrv
