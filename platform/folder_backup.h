// The folder-backup seam: what copying a database's player file into a backup folder, and
// putting a backup back, need of the file system. Paths are Windows-style, as the system
// writes them; the POSIX implementation maps '\' to '/'. Implementations:
// platform/posix/folder_backup_posix.cpp, platform/win32/folder_backup_win32.cpp; a
// fault-injecting double in platform/testing/faulty_folder_backup.h.
#pragma once

#include <string>
#include <vector>

#include "platform/installed.h"

namespace qrv {

// The outcome of one call.
enum class BackupResult {
  kOk,        // done, completely
  kNotFound,  // the file or folder does not exist
  kExists,    // MakeFolder, CopyFile, WriteNewFile: something of that name exists; left alone
  kInUse,     // another process or handle has the file open in a conflicting mode
  kFailed,    // any other failure (a read, write or flush that failed, a full disk)
};

// A moment of the local clock, as the platform's calendar gives it.
struct LocalTime {
  int year;    // four digits
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 59 (60 for a leap second, where the platform reports one)
};

// Every call that changes something may, on kFailed, have taken effect in part or in whole
// (a copy written but its flush refused, a folder made but its entry not made durable): the
// caller removes what it may have made. Any other result than kOk and kFailed changed nothing.
class FolderBackup {
 public:
  virtual ~FolderBackup() = default;

  // Stores in *names the names (without folder) of the regular files directly in `folder`,
  // in no set order. kNotFound when `folder` does not exist.
  virtual BackupResult ListFiles(const std::string& folder, std::vector<std::string>* names) = 0;

  // Stores in *names the names of the folders directly in `folder`, in no set order, without
  // "." and "..". kNotFound when `folder` does not exist.
  virtual BackupResult ListFolders(const std::string& folder, std::vector<std::string>* names) = 0;

  // Makes the new folder `path` and makes its entry in the parent folder durable. kExists when
  // anything of that name exists: an existing folder is never reused.
  virtual BackupResult MakeFolder(const std::string& path) = 0;

  // Copies the file `from` byte for byte to the new file `to`, and makes the copy and its
  // folder entry durable before returning kOk. `from` is opened for reading and shared with
  // readers only: kInUse when a writer has it open (POSIX: when another open holds the
  // exclusive advisory lock that the engine's file layer takes). `to` must not exist
  // (kExists). On kFailed `to` may be left partly written: remove it with RemoveFile.
  virtual BackupResult CopyFile(const std::string& from, const std::string& to) = 0;

  // Writes `bytes` into the new file `path` and makes it and its folder entry durable.
  // kExists when `path` exists. On kFailed the file may be left partly written.
  virtual BackupResult WriteNewFile(const std::string& path, const std::string& bytes) = 0;

  // Renames the file `from` to `to`, replacing `to` if it exists, and makes the folder entry
  // durable. kNotFound when `from` does not exist; kInUse where the platform refuses to rename
  // a file that is open (Windows); on kFailed the rename may have taken place.
  virtual BackupResult ReplaceFile(const std::string& from, const std::string& to) = 0;

  // Tells whether the file `path` is open nowhere else right now: kOk when it could be taken
  // exclusively (it is released again at once), kInUse when another process or handle has it
  // open, kNotFound when it does not exist. Win32: share modes; POSIX: the advisory locks that
  // the engine's file layer takes.
  virtual BackupResult ProbeUnused(const std::string& path) = 0;

  // Removes the file `path` and makes its removal durable. kNotFound when it does not exist.
  virtual BackupResult RemoveFile(const std::string& path) = 0;

  // Removes the empty folder `path`. kNotFound when it does not exist.
  virtual BackupResult RemoveFolder(const std::string& path) = 0;

  // The local time now, which names a new backup folder.
  virtual LocalTime Now() = 0;

  // Creates the system-wide named mutex `name` and holds it until the process ends, so that
  // the programs that refuse to start while it exists (the game, the utility) stay out.
  // kInUse when it exists already; kOk where the platform has no named mutexes (POSIX).
  virtual BackupResult HoldNamedMutex(const std::string& name) = 0;
};

// The platform's file system.
template <>
FolderBackup& Installed<FolderBackup>::Default();

}  // namespace qrv
