// qrvdb without a command: the guided mode that a double-click starts in the game folder, and
// the screens of what is dropped on the program (a backup folder, a database folder, the game
// folder, anything else). They are numbered choices and Y/N questions on the console, run the
// tool's own scan and restore protocol, word its outcomes in the player's words, fit every
// line into 79 columns, and change nothing without a Y.
#pragma once

#include <cstdio>
#include <string>

namespace qrv {

// The environment variable that, set to "1", starts the guided mode from a prompt too: for
// trying it out, and for tests that give it their answers through a pipe.
inline constexpr char kGuidedVariable[] = "QRVDB_GUIDED";

// What qrvdb does when its arguments name no command.
enum class StartMode {
  kUsage,              // the usage on standard error, exit 2
  kGuided,             // the guided mode, in the working folder
  kDroppedBackup,      // a backup folder dropped on the program: its path is argv[1]
  kDroppedDatabase,    // a database folder: its backups offered
  kDroppedGameFolder,  // a game folder: the guided mode there
  kDroppedOther,       // anything else: a file, a partial backup, another folder, nothing
};

// The mode for arguments that name no command (argv[0] being the program's own name). The
// program has a console of its own when Installed<Console> says so (a double-click, a drop) or
// `guided_variable` (kGuidedVariable's value, nullptr when unset) is "1".
//   none: kGuided with a console of its own; kUsage otherwise, as from a prompt;
//   one, the path of an existing folder whose name is a backup folder's (trailing separators
//         allowed): kDroppedBackup, also from a prompt;
//   one other, not empty: with a console of its own, kDroppedGameFolder for a folder holding
//         baseball.ini, kDroppedDatabase for one holding a player file, a VER file or a name
//         of the utility's (a backup, say), else kDroppedOther; kUsage from a prompt;
//   anything else: kUsage.
StartMode ChooseStartMode(int argc, char** argv, const char* guided_variable);

// The guided mode in `game_folder` (the working folder unless a game folder was dropped),
// which must be a game folder (holding baseball.ini):
// lists the databases that the utility lists, each with its backups, and offers to show what
// the utility would change in one (qrvdb scan's report), to restore a backup (after a Y, the
// game's mutex held once for the session), and to quit; ends with "Press Enter to close this
// window". A restore's outcome is said in the player's words and stays on the screen ("Press
// Enter to go on") before the list comes back; a refusal says what to do and is followed by
// the menu. Reads the player's answers from `in` and writes its screens to `out`; the scan's
// report goes to standard output and its error to standard error, as in the command, so `out`
// is standard output wherever the two must show in order. An answer that is empty or no
// choice is asked again.
// At the end of `in` it stops at once, changing nothing more and waiting for nothing.
// Returns the exit status: 0, or 1 when the working folder is no game folder or lists no
// database, a scan or a restore failed, or the input ended first.
int RunGuided(std::FILE* in, std::FILE* out, const std::string& game_folder = ".");

// The backup folder `backup` dropped on the program: says which database it belongs to (its
// parent folder), when it was taken, the players it changed and whether it checks out; offers
// to restore it when it does (RestoreDatabase of the parent and its name, after a Y); ends
// with "Press Enter to close this window". `in`, `out`, the end of input and the exit status
// as for RunGuided (1 when the restore failed or the input ended first).
int RunDroppedBackup(const std::string& backup, std::FILE* in, std::FILE* out);

// The database folder `database` dropped on the program: its backups listed, those that check
// out offered by number, the one chosen restored after a Y; ends as RunDroppedBackup.
int RunDroppedDatabase(const std::string& database, std::FILE* in, std::FILE* out);

// Anything else dropped (kDroppedOther): what it is, in plain words, and what to drop instead;
// ends with "Press Enter to close this window". Returns 1.
int RunDroppedOther(const std::string& dropped, std::FILE* in, std::FILE* out);

// For main when no command is named: runs the mode that ChooseStartMode picks over standard
// input and output, with the environment's kGuidedVariable, and stores its exit status in
// *status. False for kUsage: nothing was done.
bool RunWithoutCommand(int argc, char** argv, int* status);

}  // namespace qrv
