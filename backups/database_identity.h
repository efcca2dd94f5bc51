// What a database is to a backup, worked out one way for both programs: a folder's identity
// from the disk, whatever text named it, and where a backup stands to a database.
#pragma once

#include <cstdint>
#include <string>

#include "backups/backup_note.h"
#include "platform/file_layer.h"

namespace qrv {

// The identity of the database folder that the text `folder` names (as the settings file or a
// command line gives it: relative, with "." parts, a short 8.3 name, a trailing dot, another
// case), of format version `version`, from the disk: its place is its full path with every part
// spelled as its parent lists it (FileLayer::FullPath), and its name the last part of that.
// kOk, or why the folder cannot be told (kNotFound when there is none).
[[nodiscard]] FileResult IdentifyDatabase(FileLayer& files, const std::string& folder,
                                          std::int32_t version, DatabaseIdentity* identity);

// The database a note says its backup was taken of: its Database name, version and place, or
// for an older note the last part of its folder text.
DatabaseIdentity NoteDatabase(const BackupNote& note);

// Where a backup stands to the database folder it is found in or held to.
enum class BackupOrigin {
  kThisDatabase,    // taken of this database here, or by a note too old to say where
  kTakenElsewhere,  // of a database of this name and version at another place: another
                    // install's, or this one's before its game folder moved
  kOtherDatabase,   // of a database of another name or version
};

// Where the backup whose note is `note` stands to `database` (IdentifyDatabase). Names are the
// same when equal but for ASCII case, or when the disk takes the note's name, beside this
// folder, for this folder (a short name, a trailing dot, a letter whose case only the file
// system folds); what a note does not tell is not held against it. Places are the same when
// equal but for ASCII case, or when the disk takes the note's place for this folder.
BackupOrigin OriginOf(FileLayer& files, const BackupNote& note, const DatabaseIdentity& database);

}  // namespace qrv
