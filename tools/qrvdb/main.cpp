// qrvdb: creates, loads, exports, dumps and verifies player files, and scans databases.
#include <cstdio>
#include <cstring>

#include "tools/qrvdb/commands.h"

namespace {

constexpr char kUsage[] =
    "usage: qrvdb create BASE | load BASE FILE | export BASE FILE | dump BASE | verify BASE | "
    "scan ... | restore DBFOLDER [BACKUPFOLDER] | demo ...\n";

struct Command {
  const char* name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"create", qrv::RunCreate}, {"load", qrv::RunLoad},       {"export", qrv::RunExport},
    {"dump", qrv::RunDump},     {"verify", qrv::RunVerify},   {"scan", qrv::RunScan},
    {"demo", qrv::RunDemo},     {"restore", qrv::RunRestore},
};

}  // namespace

int main(int argc, char** argv) {
  qrv::UseBinaryStandardStreams();
  if (argc >= 2) {
    for (const Command& command : kCommands) {
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
    }
  }
  std::fputs(kUsage, stderr);
  return qrv::kExitUsage;
}
