// Our keyed-file engine as a database library: the seven entries over IsamFile, and the
// adapter from the library's definition records to the engine's record layout.
#pragma once

#include "isam/isam_error.h"
#include "isam/isam_format.h"
#include "platform/database_library.h"
#include "platform/file_definition.h"
#include "platform/file_layer.h"

namespace qrv {

// The engine as the database library, over the platform's file layer; one per process.
DatabaseLibrary& EngineDatabaseLibrary();

// The layout a FileDefinition asks for: kIsamOk, or kIsamBadDefinition when it needs more
// than one index, one segment, mode 8, duplicate keys, a key length other than 1, 2, 4, 8
// (or different from the segment's), or a key outside the record.
IsamError LayoutFromDefinition(const FileDefinition& definition, RecordLayout* layout);

}  // namespace qrv
