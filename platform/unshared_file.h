// The files-without-sharing seam: reading the raw bytes of a database's version files while
// no other process may have them open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/installed.h"

namespace qrv {

// One file open for reading raw bytes (no text translation). Destroying it closes the file.
class UnsharedFile {
 public:
  virtual ~UnsharedFile() = default;

  // Reads up to `count` bytes from the current position into `buffer` and moves past them:
  // the number of bytes read (0 at the end of the file), or -1 when reading failed.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;

  // The file's length in bytes, or -1 when it cannot be told.
  virtual std::int64_t Length() = 0;

  // Moves to `offset` bytes from the start: the position reached, or -1 when moving failed.
  virtual std::int64_t Seek(std::int64_t offset) = 0;
};

class UnsharedFileSystem {
 public:
  virtual ~UnsharedFileSystem() = default;

  // Opens the plain file at `path` (a Windows-style path) for reading, without sharing where
  // the platform has share modes: the open file, owned by the caller, or nullptr when it
  // cannot be opened (missing, not a plain file, access denied, held open by another process).
  virtual std::unique_ptr<UnsharedFile> Open(const std::string& path) = 0;
};

// The platform's files.
template <>
UnsharedFileSystem& Installed<UnsharedFileSystem>::Default();

inline std::unique_ptr<UnsharedFile> OpenUnsharedFile(const std::string& path) {
  return Installed<UnsharedFileSystem>::Current().Open(path);
}

}  // namespace qrv
