// qrvdb restore DBFOLDER [BACKUPFOLDER] and qrvdb backups [--check] DBFOLDER: their arguments; the
// work is tools/qrvdb/restore.cpp's.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/restore.h"

namespace qrv {

int RunRestore(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    Print(stderr, "usage: qrvdb restore DBFOLDER [BACKUPFOLDER]\n");
    return kExitUsage;
  }
  return RestoreDatabase(argv[1], argc == 3 ? argv[2] : "");
}

int RunBackups(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != (check ? 3 : 2) || argv[argc - 1][0] == '\0') {
    Print(stderr, "usage: qrvdb backups [--check] DBFOLDER\n");
    return kExitUsage;
  }
  return ListDatabaseBackups(argv[argc - 1], check ? CheckDepth::kWhole : CheckDepth::kLengths);
}

}  // namespace qrv
