// The options of qrvdb's reading commands (scan, dump, export) and the database library they
// read through: the game's ctreestd.dll (the program's own binding) or our engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/database_library.h"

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

struct ReadingOptions {
  bool tsv = false;  // scan only
  LibraryChoice library = DefaultLibraryChoice();
  std::vector<std::string> operands;  // every argument that is no option, in order
};

// Parses the arguments of a reading command, argv[0] being its name: options in any order
// anywhere after the name (--tsv only where `takes_tsv`, --library=game|engine), and the
// operands. True: *options holds them. False: a usage error, after the reason and `usage`
// (one line, without its line end) were written to standard error.
bool ParseReadingOptions(int argc, char** argv, bool takes_tsv, const char* usage,
                         ReadingOptions* options);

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
  DatabaseLibrary* before_;
  bool started_ = false;
};

// Why the library of the running reading command refused its last refused call, for an error
// line: the engine's own text, or for the game's library the entry and its code. One reading
// command runs at a time, as the library is installed for the whole process.
std::string LibraryRefusal();

}  // namespace qrv
