// Raw records pass through standard input and output unchanged: no CR/LF translation.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/qrvdb/commands.h"

namespace qrv {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace qrv
