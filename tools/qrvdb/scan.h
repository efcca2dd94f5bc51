// What qrvdb scan offers the guided mode: the readable report of one player file.
#pragma once

#include <string>

namespace qrv {

// Writes qrvdb scan's readable report of the player file with base path `base` to standard
// output, reading it through the installed database library, which the caller has started.
// Returns the exit status, after an error line on standard error where it failed.
int ScanReport(const std::string& base);

}  // namespace qrv
