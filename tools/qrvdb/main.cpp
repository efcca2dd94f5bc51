// qrvdb: creates, loads, exports, dumps and verifies player files, scans databases and restores
// their backups.
#include <cstdio>
#include <cstring>

#include "locations/game_folder.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided.h"
#include "version.h"

namespace {

// The usage, on standard error after a mistake (a command that is not known, a help asked
// for with more). Every line fits an 80-column console with the cursor after it.
constexpr char kUsage[] =
    "usage: qrvdb COMMAND [OPTION...] ARGUMENT...\n"
    "  scan [--tsv] [--all] [--library=game|engine] GAMEFOLDER|DBFOLDER|BASE\n"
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

// What /?, -h, help and --help print on standard output (a format: %s is the settings file):
// what players use first, then the developers' commands under a heading of their own. Every
// line fits 79 columns.
constexpr char kHelp[] =
    "qrvdb looks after the player databases of Quorvath 11 for zt2019fix: it shows\n"
    "what zt2019fix would change, lists the backups it took and restores them.\n"
    "Run it in the game folder, the one holding %s.\n"
    "\n"
    "For players:\n"
    "  qrvdb                  the guided mode in the game folder it is run in, as a\n"
    "                         double-click of qrvdb.exe starts it: the databases and\n"
    "                         their backups, what zt2019fix would change, a restore\n"
    "                         after a Y\n"
    "  qrvdb FOLDER           what a drop of FOLDER on qrvdb.exe does: a backup\n"
    "                         folder described and offered, a database folder's\n"
    "                         backups offered, a game folder's guided mode\n"
    "  qrvdb scan [--tsv] [--all] GAMEFOLDER|DBFOLDER\n"
    "                         what zt2019fix would change, writing nothing (--all:\n"
    "                         also the values that are right already; --tsv: one\n"
    "                         tab-separated line per value)\n"
    "  qrvdb backups [--check] DBFOLDER\n"
    "                         the backups of a database, newest first, and whether\n"
    "                         each checks out (--check reads every byte)\n"
    "  qrvdb restore DBFOLDER [BACKUPFOLDER]\n"
    "                         puts back the player files of the newest backup taken\n"
    "                         before a correction, or of the one named; the files it\n"
    "                         replaces become a backup of their own\n"
    "  qrvdb /?  -h  --help   this help\n"
    "  qrvdb --version        the version\n"
    "Close the game and zt2019fix before a restore.\n"
    "\n"
    "For developers (BASE: a player file's base path, as Databases\\zt2019\\qrvplyr):\n"
    "  qrvdb scan [--tsv] [--all] [--library=game|engine] GAMEFOLDER|DBFOLDER|BASE\n"
    "  qrvdb dump [--library=game|engine] BASE\n"
    "  qrvdb export [--library=game|engine] BASE FILE\n"
    "  qrvdb create BASE | load BASE FILE | verify BASE | demo DIR\n"
    "--library=game, the default of qrvdb.exe, reads through the game's ctreestd.dll\n"
    "(looked for in qrvdb's folder and the working folder); --library=engine reads\n"
    "our engine's files directly, the only library elsewhere. create, load, verify\n"
    "and demo always use our engine: the game's library cannot create or check a\n"
    "file.\n";

// The arguments that ask for the help. Windows programs answer /?.
bool AsksForHelp(const char* argument) {
  for (const char* asking : {"/?", "-h", "--help", "help"}) {
    if (std::strcmp(argument, asking) == 0) return true;
  }
  return false;
}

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
    // Asked for, the help and the version are output, not an error.
    if (argc == 2 && AsksForHelp(argv[1])) {
      qrv::PrintF(stdout, kHelp, qrv::kSettingsFileName);
      return qrv::kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      qrv::Print(stdout, "qrvdb " QRV_VERSION_TEXT "\n");
      return qrv::kExitOk;
    }
  }
  int guided_status;
  if (qrv::RunWithoutCommand(argc, argv, &guided_status)) return guided_status;
  qrv::Print(stderr, kUsage);
  return qrv::kExitUsage;
}
