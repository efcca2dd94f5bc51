// Composite file operations over the file layer, written once for every platform: a durable
// copy that hashes what it copies, a new file written durably, a durable replace, and the
// probes that tell whether a file is in use. The backup, the restore and the settings reader
// are built from these.
//
// Each operation leaves nothing half-made behind when it fails: a copy or a new file that
// could not be completed is removed again (where the removal itself fails, a crash-safe
// caller's clean-up finds it, as every such file stands under a name of its own).
//
// The durability order, which platform/durable_files_test.cpp checks over the calls that each
// operation makes (a killed process's unsynced writes survive in the page cache, so only the
// order of the calls can show a missing sync):
//   D1. A new file (a copy, a written file) is synced after its last write and before it is
//       closed, and at that sync its writes cover its final length from 0 without a gap.
//   D2. Its folder entry is made durable (SyncFolderOf naming it) after it is closed and
//       before the call returns kOk.
//   D3. A rename is followed by SyncFolderOf of its target, and of its source when that lies
//       in another folder, before the call returns kOk.
//   D4. A removed file or a new folder has its folder entry made durable before the call
//       returns kOk.
//   D5. A call that fails after making a new file removes that file again.
#pragma once

#include <cstdint>
#include <string>

#include "base/sha256.h"
#include "platform/file_layer.h"

namespace qrv {

// What a whole read of a file found: its length and its SHA-256.
struct FileDigest {
  std::uint64_t size = 0;
  Sha256Digest sha256{};
};

// Copies the plain file `from` (opened for reading, shared with readers only: kLocked while a
// writer has it) byte for byte into the new file `to` (kExists when it exists; left alone),
// hashing the bytes in the same pass. On kOk the copy is synced at its final length, closed,
// and its folder entry made durable, and *digest (if not null) describes what was copied.
FileResult CopyFileDurably(FileLayer& files, const std::string& from, const std::string& to,
                           FileDigest* digest);

// Reads the whole plain file `path` (shared with readers only) into *digest.
FileResult DigestFile(FileLayer& files, const std::string& path, FileDigest* digest);

// Whether the plain file `path` holds what the plain file `other` holds, byte for byte (both
// shared with readers only): *same, and where they are the same *digest describes `path`. The
// two are read a piece at a time and the compare stops at the first piece that differs, so
// that two files that differ near their start cost little more than their first pieces.
FileResult CompareFiles(FileLayer& files, const std::string& path, const std::string& other,
                        bool* same, FileDigest* digest);

// Reads the whole plain file `path`, opened as `access` says (kLocked when another open
// conflicts with it), into *bytes; kFailed when it is longer than `most` bytes. *bytes holds
// the file only on kOk.
FileResult ReadSmallFile(FileLayer& files, const std::string& path, FileAccess access,
                         std::size_t most, std::string* bytes);

// The same, shared with readers only: kLocked while a writer has the file.
inline FileResult ReadSmallFile(FileLayer& files, const std::string& path, std::size_t most,
                                std::string* bytes) {
  return ReadSmallFile(files, path, FileAccess::kReadShared, most, bytes);
}

// Writes `bytes` into the new file `path` (kExists when it exists; left alone), syncs it,
// closes it and makes its folder entry durable.
FileResult WriteNewFileDurably(FileLayer& files, const std::string& path, const std::string& bytes);

// Renames `from` to `to` (a file replacing a file that exists) and makes both folder entries
// durable before returning kOk.
FileResult ReplaceFileDurably(FileLayer& files, const std::string& from, const std::string& to);

// Removes the file `path` and makes its removal durable.
FileResult RemoveFileDurably(FileLayer& files, const std::string& path);

// Makes the new folder `path` (kExists when anything of that name exists) and makes its entry
// durable.
FileResult MakeFolderDurably(FileLayer& files, const std::string& path);

// Tells whether the plain file `path` could be written now by this process alone: kOk when it
// could be opened for reading and writing, shared with nobody (it is closed again at once);
// kLocked when another process or handle has it open; kDenied when it is read-only or may not
// be changed; kNotFound when it does not exist.
FileResult ProbeFileUse(FileLayer& files, const std::string& path);

}  // namespace qrv
