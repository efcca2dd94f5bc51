// qrvdb's commands, one function each. Every function gets the arguments after "qrvdb",
// argv[0] being the command's own name, and returns the process exit status: 0 done,
// 1 failed (an error on standard error naming the file: one line, wrapped where it is wider
// than 79 columns), 2 usage error.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_layer.h"

namespace qrv {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunCreate(int argc, char** argv);   // create BASE
int RunLoad(int argc, char** argv);     // load BASE FILE
int RunExport(int argc, char** argv);   // export BASE FILE
int RunDump(int argc, char** argv);     // dump BASE
int RunVerify(int argc, char** argv);   // verify BASE
int RunScan(int argc, char** argv);     // scan ...
int RunDemo(int argc, char** argv);     // demo ...
int RunRestore(int argc, char** argv);  // restore DBFOLDER [BACKUPFOLDER]
int RunBackups(int argc, char** argv);  // backups [--check] DBFOLDER

// `path` as this platform writes paths (PlatformPath), for every line a command prints: its
// blanks unbreakable, so that Print never breaks a line inside a folder's name.
std::string Shown(const std::string& path);

// Writes `text` to `stream` (standard output or error) through the installed console, so that
// folder names show as the player wrote them also on a console of another code page. Every
// line is wrapped into 79 columns by WrapLines (base/wrapped_text.h), on a console and
// redirected alike.
void Print(std::FILE* stream, const std::string& text);

// The same without the wrapping, for the lines that tools read: --tsv and dump.
void PrintUnwrapped(std::FILE* stream, const std::string& text);

// Print of the text that `format` and what follows make, as std::fprintf makes it.
void PrintF(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The one error line, "qrvdb: PATH: TEXT" on standard error, naming the file or folder as
// Shown writes it. Returns kExitFailed.
int Fail(const std::string& path, const std::string& text);

// The same for a command whose lines name it: "qrvdb: COMMAND: PATH: TEXT".
int Fail(const char* command, const std::string& path, const std::string& text);

// When a rewrite of the player file with base path `base` was cut short, our engine's
// rollback journal stands beside it, and opening the file, even to read it, would roll it
// back: a write. True after the error line that says so and how to go on, or that whether one
// stands cannot be told (looked for through `files`); the reading commands then read nothing.
bool RefusedForJournal(FileLayer& files, const std::string& base);

// Puts standard input and output into binary mode where the platform tells text from binary.
void UseBinaryStandardStreams();

}  // namespace qrv
