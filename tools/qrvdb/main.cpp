// qrvdb: creates, loads, exports, dumps and verifies player files, scans databases and restores
// their backups.
#include <cstdio>
#include <cstring>

#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided.h"
#include "version.h"

namespace {

// Every line fits an 80-column console with the cursor after it.
constexpr char kUsage[] =
    "usage: qrvdb COMMAND [OPTION...] ARGUMENT...\n"
    "  scan [--tsv] [--library=game|engine] GAMEFOLDER|DBFOLDER|BASE\n"
    "  dump [--library=game|engine] BASE\n"
    "  export [--library=game|engine] BASE FILE\n"
    "  create BASE | load BASE FILE | verify BASE | demo DIR\n"
    "  restore DBFOLDER [BACKUPFOLDER] | backups [--check] DBFOLDER\n"
    "  --help | --version\n"
    "scan, dump and export read through the game's ctreestd.dll (--library=game, the\n"
    "default of the Windows qrvdb.exe; looked for in qrvdb's folder and the working\n"
    "folder) or our engine's files directly (--library=engine, the only library\n"
    "elsewhere). create, load, verify and demo always use our engine: the game's\n"
    "library cannot create or check a file.\n";

struct Command {
  const char* name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"create", qrv::RunCreate}, {"load", qrv::RunLoad},       {"export", qrv::RunExport},
    {"dump", qrv::RunDump},     {"verify", qrv::RunVerify},   {"scan", qrv::RunScan},
    {"demo", qrv::RunDemo},     {"restore", qrv::RunRestore}, {"backups", qrv::RunBackups},
};

}  // namespace

int main(int argc, char** argv) {
  qrv::UseBinaryStandardStreams();
  if (argc >= 2) {
    for (const Command& command : kCommands) {
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
    }
    // Asked for, the usage and the version are output, not an error.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return qrv::kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::fputs("qrvdb " QRV_VERSION_TEXT "\n", stdout);
      return qrv::kExitOk;
    }
  }
  int guided_status;
  if (qrv::RunWithoutCommand(argc, argv, &guided_status)) return guided_status;
  std::fputs(kUsage, stderr);
  return qrv::kExitUsage;
}
