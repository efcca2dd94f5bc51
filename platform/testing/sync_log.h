// A log of the process's fsync calls, for the POSIX tests of what the platform layers make
// durable: a test program linked with `-Wl,--wrap=fsync` (qrv_sync_log) sends every fsync of
// the code under test through the log, which then forwards it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::testing {

// One fsync: the file or folder it was called on and its size then (a folder's as the
// platform reports it).
struct SyncedFile {
  std::string path;
  std::uint64_t size;
};

// The fsync calls since the last ClearSyncLog, in order; failed calls are left out.
std::vector<SyncedFile> SyncLog();
void ClearSyncLog();

}  // namespace qrv::testing
