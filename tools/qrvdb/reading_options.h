// The options of qrvdb's reading commands (scan, dump, export): --tsv, --all, the database library
// to read through (reading_library.h) and the operands.
#pragma once

#include <string>
#include <vector>

#include "tools/qrvdb/reading_library.h"

namespace qrv {

struct ReadingOptions {
  bool tsv = false;  // scan only
  bool all = false;  // scan only: every field the table sets, also the unchanged ones
  LibraryChoice library = DefaultLibraryChoice();
  std::vector<std::string> operands;  // every argument that is no option, in order
};

// Parses the arguments of a reading command, argv[0] being its name: options in any order
// anywhere after the name (--tsv and --all only where `takes_tsv`, --library=game|engine), and the
// operands. True: *options holds them. False: a usage error, after the reason and `usage`
// (one line, without its line end) were written to standard error.
bool ParseReadingOptions(int argc, char** argv, bool takes_tsv, const char* usage,
                         ReadingOptions* options);

}  // namespace qrv
