// A database folder's identity, and where a backup stands to one.
#include "backups/database_identity.h"

#include "base/ascii.h"
#include "base/windows_path.h"

namespace qrv {
namespace {

// The name that the folder text `folder` ends in: how the notes written before the name was
// recorded tell their database. "" where the text names no folder of its own (".", "..", a
// drive).
std::string FolderTextName(const std::string& folder) {
  std::string name = LastPathName(WithoutTrailingSeparators(folder));
  if (name == "." || name == ".." || name.find(':') != std::string::npos) name.clear();
  return name;
}

// True when the disk takes `path` for the folder whose full path is `place`.
bool DiskTakesFor(FileLayer& files, const std::string& path, const std::string& place) {
  std::string full;
  return files.FullPath(path.c_str(), &full) == FileResult::kOk && full == place;
}

bool SameName(FileLayer& files, const std::string& recorded, const DatabaseIdentity& database) {
  if (recorded.empty() || database.name.empty()) return true;
  if (EqualIgnoringAsciiCase(recorded, database.name)) return true;
  // Only a name of one part is looked up beside the folder, never a path or a pattern.
  if (database.place.empty() || recorded == "." || recorded == ".." ||
      recorded.find_first_of("/\\:*?") != std::string::npos) {
    return false;
  }
  return DiskTakesFor(files, JoinPath(HoldingFolder(database.place), recorded), database.place);
}

bool SamePlace(FileLayer& files, const std::string& recorded, const DatabaseIdentity& database) {
  if (recorded.empty() || database.place.empty()) return true;
  return EqualIgnoringAsciiCase(recorded, database.place) ||
         DiskTakesFor(files, recorded, database.place);
}

}  // namespace

FileResult IdentifyDatabase(FileLayer& files, const std::string& folder, std::int32_t version,
                            DatabaseIdentity* identity) {
  std::string full;
  const FileResult result = files.FullPath(folder.c_str(), &full);
  if (result != FileResult::kOk) return result;
  full = WithoutTrailingSeparators(full);
  *identity = {LastPathName(full), version, full};
  return FileResult::kOk;
}

DatabaseIdentity NoteDatabase(const BackupNote& note) {
  DatabaseIdentity database = note.identity;
  if (database.name.empty()) database.name = FolderTextName(note.database);
  return database;
}

BackupOrigin OriginOf(FileLayer& files, const BackupNote& note, const DatabaseIdentity& database) {
  const DatabaseIdentity recorded = NoteDatabase(note);
  const bool versions_differ =
      recorded.version >= 0 && database.version >= 0 && recorded.version != database.version;
  if (versions_differ || !SameName(files, recorded.name, database)) {
    return BackupOrigin::kOtherDatabase;
  }
  if (!SamePlace(files, recorded.place, database)) return BackupOrigin::kTakenElsewhere;
  return BackupOrigin::kThisDatabase;
}

}  // namespace qrv
