// POSIX streams make no text/binary distinction.
#include "tools/qrvdb/commands.h"

namespace qrv {

void UseBinaryStandardStreams() {}

}  // namespace qrv
