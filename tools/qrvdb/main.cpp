// qrvdb: creates, loads, exports, dumps and verifies player files, scans databases and restores
// their backups.
#include <cstdio>
#include <cstring>

#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided.h"

namespace {

constexpr char kUsage[] =
    "usage: qrvdb COMMAND [OPTION...] ARGUMENT...\n"
    "  scan [--tsv] [--library=game|engine] GAMEFOLDER|DATABASEFOLDER|BASE\n"
    "  dump [--library=game|engine] BASE\n"
    "  export [--library=game|engine] BASE FILE\n"
    "  create BASE | load BASE FILE | verify BASE | demo DIR\n"
    "  restore DBFOLDER [BACKUPFOLDER] | backups DBFOLDER\n"
    "scan, dump and export read through the game's ctreestd.dll (--library=game, the default\n"
    "of the Windows qrvdb.exe; looked for in qrvdb's folder and the working folder) or our\n"
    "engine's files directly (--library=engine, the only library elsewhere). create, load,\n"
    "verify and demo always use our engine: the game's library cannot create or check a file.\n";

struct Command {
  const char* name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"create", qrv::RunCreate}, {"load", qrv::RunLoad},       {"export", qrv::RunExport},
    {"dump", qrv::RunDump},     {"verify", qrv::RunVerify},   {"scan", qrv::RunScan},
    {"demo", qrv::RunDemo},     {"restore", qrv::RunRestore},
    {"backups", qrv::RunBackups},
};

}  // namespace

int main(int argc, char** argv) {
  qrv::UseBinaryStandardStreams();
  if (argc >= 2) {
    for (const Command& command : kCommands) {
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
    }
  }
  int guided_status;
  if (qrv::RunWithoutCommand(argc, argv, &guided_status)) return guided_status;
  std::fputs(kUsage, stderr);
  return qrv::kExitUsage;
}
