// What qrvdb scan offers the guided mode: the readable report of one player file.
#pragma once

#include <string>

#include "platform/file_layer.h"

namespace qrv {

// qrvdb scan's readable report of one player file, as text for the guided mode to page.
struct ScanReportText {
  int status;          // the exit status
  std::string report;  // the report, its closing line last
  std::string error;   // the error line where it failed ("qrvdb: PATH: TEXT\n"), else empty
};

// The readable report of the values that the corrections would change in the player file with
// base path `base`, read through the installed database library, which the caller has
// started; the folder's version and journal are looked at through `files`. Writes nothing.
ScanReportText ScanReport(FileLayer& files, const std::string& base);

}  // namespace qrv
