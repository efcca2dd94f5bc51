// Telling a database folder's format version from its version files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_layer.h"

namespace qrv {

// A database folder's format version; 0 means no version information.
using DatabaseVersion = std::int32_t;

// The only version the utility works on.
inline constexpr DatabaseVersion kWantedVersion = 11;

// The version of the database in `folder` (a folder text without trailing backslash): the
// first byte of its VER file as a signed 8-bit value, else the version told by the banner of
// its legacy PLYR200 file, else 0, read through `files`. Writes nothing, keeps no state, closes
// all it opens.
DatabaseVersion GetDatabaseVersion(FileLayer& files, const std::string& folder);

}  // namespace qrv
