// The folder-backup seam: what copying a database's player file into a backup folder, and
// putting a backup back, need of the file system. Paths are Windows-style, as the system
// writes them; the POSIX implementation maps '\' to '/'.
#pragma once

#include <string>
#include <vector>

#include "platform/installed.h"

namespace qrv {

// The outcome of one call.
enum class BackupResult {
  kOk,        // done, completely
  kNotFound,  // the file or folder does not exist
  kExists,    // MakeFolder, CopyFile: something of that name exists already; left alone
  kInUse,     // another process or handle has the file open in a conflicting mode
  kFailed,    // any other failure (a read, write or flush that failed, a full disk)
};

class FolderBackup {
 public:
  virtual ~FolderBackup() = default;

  // Stores in *names the names (without folder) of the regular files directly in `folder`,
  // in no set order. kNotFound when `folder` does not exist.
  virtual BackupResult ListFiles(const std::string& folder, std::vector<std::string>* names) = 0;

  // Stores in *names the names of the folders directly in `folder`, in no set order.
  virtual BackupResult ListFolders(const std::string& folder,
                                   std::vector<std::string>* names) = 0;

  // Makes the new folder `path` and makes its entry in the parent folder durable. kExists when
  // anything of that name exists: an existing folder is never reused.
  virtual BackupResult MakeFolder(const std::string& path) = 0;

  // Copies the file `from` byte for byte to the new file `to`, and makes the copy and its
  // folder entry durable before returning kOk. `from` is opened for reading and shared with
  // readers only (kInUse when a writer has it open); `to` must not exist (kExists). On any
  // other failure `to` may be left partly written: remove it with RemoveFile.
  virtual BackupResult CopyFile(const std::string& from, const std::string& to) = 0;

  // Renames the file `from` over the file `to`, replacing it, and makes the folder entry
  // durable. kInUse when `to` is open elsewhere.
  virtual BackupResult ReplaceFile(const std::string& from, const std::string& to) = 0;

  // Tells whether the file `path` is open nowhere else right now: kOk when it could be taken
  // exclusively (it is released again at once), kInUse when another process or handle has it
  // open, kNotFound when it does not exist. Win32: share modes; POSIX: the advisory locks that
  // the engine's file layer takes.
  virtual BackupResult ProbeUnused(const std::string& path) = 0;

  // Removes the file `path`. kNotFound when it does not exist.
  virtual BackupResult RemoveFile(const std::string& path) = 0;

  // Removes the empty folder `path`. kNotFound when it does not exist.
  virtual BackupResult RemoveFolder(const std::string& path) = 0;
};

// The platform's file system.
template <>
FolderBackup& Installed<FolderBackup>::Default();

}  // namespace qrv
