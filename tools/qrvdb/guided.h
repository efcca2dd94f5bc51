// qrvdb without a command: the guided mode that a double-click (or qrvdb alone) starts in the
// game folder, and the screens of what is dropped on the program or named after qrvdb (a backup
// folder, a database folder, the game folder, anything else). They are numbered choices and Y/N
// questions on the console, run the tool's own scan and restore protocol, word its outcomes in the
// player's words, fit every line into 79 columns, and change nothing without a Y.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

// The environment variable that, set to "1", makes a start from a prompt behave as one in a
// window of its own (its last screen waits for Enter): for tests that give it their answers
// through a pipe.
inline constexpr char kGuidedVariable[] = "QRVDB_GUIDED";

// What qrvdb does when its arguments name no command.
enum class StartMode {
  kUsage,              // the usage on standard error, exit 2: a command that is not known
  kGuided,             // the guided mode, in the working folder
  kDroppedBackup,      // a backup folder dropped on the program (or named): its path is argv[1]
  kDroppedDatabase,    // a database folder: its backups offered
  kDroppedGameFolder,  // a game folder: the guided mode there
  kDroppedOther,       // anything else: a file, a partial backup, another folder, nothing
  kDroppedSeveral,     // more than one thing: a message that says to drop one
};

// The mode for arguments that name no command (argv[0] being the program's own name), as the
// help says: qrvdb alone is the guided mode, qrvdb FOLDER does what a drop of FOLDER does.
//   none: kGuided;
//   one, the path of an existing folder whose name is a backup folder's (trailing separators
//         allowed): kDroppedBackup; of a folder whose name is another of the utility's (a
//         backup cut short): kDroppedOther; of a folder holding baseball.ini:
//         kDroppedGameFolder; of one holding a player file, a VER file or a name of the
//         utility's: kDroppedDatabase; anything else, kDroppedOther;
//   more than one: kDroppedSeveral;
//   kUsage for an empty argument, and from a prompt (no console of its own, Installed<Console>)
//   for a word that names no file or folder and holds no \, / or colon: a command that is
//   not known.
// What the arguments name is looked up through `files`.
StartMode ChooseStartMode(FileLayer& files, int argc, char** argv);

// Whether the program's last screen waits for Enter before its window closes: in a console of
// its own (Installed<Console>), or when `guided_variable` (kGuidedVariable's value, nullptr
// when unset) is "1".
bool OwnWindow(const char* guided_variable);

// The guided mode in `game_folder` (the working folder unless a game folder was dropped or
// named), which must be a game folder (holding baseball.ini); outside one it says to run it in
// the game folder or to name that folder. Its first screen lists the databases that the
// utility lists, a line or two each (how many backups, the newest's time), and offers to show
// what the utility would change in one (qrvdb scan's report, its closing line first and its
// values a screen at a time), to restore a backup (the backups listed a screen at a time; the
// game's mutex held from before the question on, once for the session), and to quit. Each
// question that refers to a list shows the list again just before it, and takes 0 or an empty
// answer as the way back (Y/N questions: an empty answer is N). What an action showed stays on
// the screen ("Press Enter to go on") before the list comes back; a refusal says what to do.
// In a window of its own (`own_window`) the last screen ends with "Press Enter to close this
// window". Reads the player's answers from `in` and writes its screens to `out`. An answer
// that is no choice is asked again.
// At the end of `in` it stops at once, changing nothing more and waiting for nothing.
// Returns the exit status: 0, or 1 when the working folder is no game folder or lists no
// database, a scan or a restore failed, or the input ended first. Works through `files` and
// `process` (the game's mutex), as every screen below does.
int RunGuided(FileLayer& files, Process& process, std::FILE* in, std::FILE* out,
              const std::string& game_folder = ".", bool own_window = true);

// The backup folder `backup` dropped on the program: says which database it belongs to (its
// parent folder), when it was taken, the players it changed and whether it checks out; offers
// to restore it when it does (a restore of it into its parent folder, after a Y), says
// "already" when the folder holds its files, and where a backup out of its database's folder
// belongs; ends as RunGuided. `in`, `out`, the end of input and the exit status as for
// RunGuided (1 when the restore failed or the input ended first).
int RunDroppedBackup(FileLayer& files, Process& process, const std::string& backup, std::FILE* in,
                     std::FILE* out, bool own_window = true);

// The database folder `database` dropped on the program: its backups listed and offered by
// number, the one chosen restored after a Y; a folder of another version without backups is
// told so; ends as RunGuided.
int RunDroppedDatabase(FileLayer& files, Process& process, const std::string& database,
                       std::FILE* in, std::FILE* out, bool own_window = true);

// Anything else dropped (kDroppedOther): what it is, in plain words, and what to drop instead;
// ends as RunGuided. Returns 1.
int RunDroppedOther(FileLayer& files, const std::string& dropped, std::FILE* in, std::FILE* out,
                    bool own_window = true);

// `count` things dropped at once (kDroppedSeveral): that qrvdb takes one, and which; ends as
// RunGuided. Returns 1.
int RunDroppedSeveral(int count, std::FILE* in, std::FILE* out, bool own_window = true);

// For main when no command is named: runs the mode that ChooseStartMode picks over standard
// input and output and the installed file layer and process, its last screen waiting as
// OwnWindow says with the environment's kGuidedVariable, and stores its exit status in
// *status. False for kUsage: nothing was done.
bool RunWithoutCommand(int argc, char** argv, int* status);

}  // namespace qrv
