// The database library that qrvdb's reading commands (scan, dump, export) read through: the
// game's ctreestd.dll (the program's own binding) or our engine, installed for the command
// behind a wrapper that keeps what it refused.
#pragma once

#include <memory>
#include <string>

#include "platform/database_library.h"
#include "platform/installed.h"

namespace qrv {

enum class LibraryChoice {
  kGame,    // --library=game: the binding the program links; on Windows the game's ctreestd.dll
  kEngine,  // --library=engine: our engine's files, read directly
};

// Why --library=game cannot be chosen, for its usage error: the program links our engine as its
// own binding (native builds), not the game's library. nullptr where it links the game's.
const char* GameLibraryAbsence();

// The choice without --library: the game's library where the program links it, else the engine.
LibraryChoice DefaultLibraryChoice();

class RefusalRecorder;

// The database library of one reading command: installs the chosen library for the process,
// behind a wrapper that keeps what the library refused last, so that an error line can say
// why; the destructor ends a started library and puts back the one installed before.
class ReadingLibrary {
 public:
  explicit ReadingLibrary(LibraryChoice choice);
  ~ReadingLibrary();
  ReadingLibrary(const ReadingLibrary&) = delete;
  ReadingLibrary& operator=(const ReadingLibrary&) = delete;

  // Starts the library (OpenDatabaseLibrary). True: started. False: it did not, and one line
  // saying so (naming ctreestd.dll for the game's library) was written to standard error.
  bool Start();

 private:
  std::unique_ptr<RefusalRecorder> recorder_;
  ScopedUse<DatabaseLibrary> use_recorder_;  // the recorder as the library while this lives
  bool started_ = false;
};

// Why the library of the running reading command refused its last refused call, for an error
// line: the engine's own text, or for the game's library the entry and its code. One reading
// command runs at a time, as the library is installed for the whole process.
std::string LibraryRefusal();

}  // namespace qrv
