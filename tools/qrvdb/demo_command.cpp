// qrvdb demo: not built yet.
#include <cstdio>

#include "tools/qrvdb/commands.h"

namespace qrv {

int RunDemo(int, char**) {
  std::fputs("qrvdb: demo is not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace qrv
