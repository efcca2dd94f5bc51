// The engine's error codes: one list, from which both the IsamError enum and IsamErrorText
// are made, so that a code and its text cannot drift apart.
#pragma once

#include <cstdint>

#include "platform/database_library.h"
#include "platform/file_layer.h"

namespace qrv {

// Every code the engine returns, one line each: name, number, the text IsamErrorText gives
// (what the code means), and where the text alone does not say it, when it is returned. Each
// is also a database-library code: 0 and 101 are the library's own success and "no more
// records". The numbers are part of the engine's interface; never renumber one.
#define QRV_ISAM_ERRORS(X)                                                                        \
  X(kIsamOk, 0, "done")                                                                           \
  X(kIsamNoMoreRecords, 101, "no more records") /* first/next: no (further) record */             \
  X(kIsamNotStarted, 201, "the database library is not started") /* before Start, after End */    \
  X(kIsamAlreadyStarted, 202, "the database library is already started")                          \
  X(kIsamBadDefinition, 203, "the file definition asks for something the engine cannot honour")   \
  X(kIsamTooManyFiles, 204, "no free file numbers left") /* below Start's file count */           \
  X(kIsamNoSuchFile, 205, "no open file has that number")                                         \
  X(kIsamNotFound, 206, "the data or index file does not exist")                                  \
  X(kIsamOpenConflict, 207, "another process or handle has the file open") /* conflicting mode */ \
  X(kIsamNotOurFile, 208, "not a keyed file of this engine") /* the magic is not ours */          \
  X(kIsamWrongVersion, 209, "a keyed file of an unsupported format version")                      \
  X(kIsamBadHeader, 210, "a file header is damaged") /* checksum, lengths or fields */            \
  X(kIsamRecordLengthMismatch, 211, "the record length differs from the definition's")            \
  X(kIsamKeyMismatch, 212, "the index key differs from the definition's")                         \
  X(kIsamNotAPair, 213, "the data and index files do not belong together") /* stamp, counts */    \
  X(kIsamTruncated, 214, "a file is shorter or longer than its header says")                      \
  X(kIsamIndexOutOfRange, 215, "an index entry points outside the data or twice at one record")   \
  X(kIsamIndexUnsorted, 216, "the index keys are out of order")                                   \
  X(kIsamIndexDuplicate, 217, "a key occurs twice in the index")                                  \
  X(kIsamIndexDataDisagree, 218, "a record's key differs from its index entry")                   \
  X(kIsamNoCurrentRecord, 219, "there is no current record") /* next or rewrite, none read */     \
  X(kIsamKeyChanged, 220, "the rewrite would change the record's key") /* nothing written */      \
  X(kIsamReadOnlyFile, 221, "the file is open read-only")              /* a rewrite refused */    \
  X(kIsamIoError, 222, "an operating-system call failed")                                         \
  X(kIsamRecoveryBlocked, 223,                                                                    \
    "an interrupted rewrite must be rolled back, but the file is in use")                         \
  X(kIsamBadJournal, 224, "the rollback journal does not belong to this file")                    \
  X(kIsamExists, 225, "the file exists already")                           /* create */           \
  X(kIsamPartialRecord, 226, "the input is not a whole number of records") /* load */             \
  X(kIsamDuplicateKey, 227, "a key occurs twice") /* load: in the input, or input and file */     \
  X(kIsamBadPath, 228, "the base path is empty")  /* open, create: an empty name */               \
  X(kIsamRecordDamaged, 229, "a record's bytes do not match its checksum")                        \
  X(kIsamNoSpace, 230, "the disk is full")                                                        \
  X(kIsamDenied, 231, "a file may not be written or made") /* read-only, or a folder in its way */

#define QRV_ISAM_ERROR_ENUMERATOR(name, number, text) name = number,
// Never dropped: a code that goes unseen is a file taken for open, read or made durable.
// (clang-format 14 takes the attribute for the start of an initializer.)
// clang-format off
enum [[nodiscard]] IsamError : std::int16_t { QRV_ISAM_ERRORS(QRV_ISAM_ERROR_ENUMERATOR) };
// clang-format on
#undef QRV_ISAM_ERROR_ENUMERATOR

// The refusals that the utility words for the player carry these numbers.
static_assert(kIsamNotFound == kLibraryFileMissing && kIsamOpenConflict == kLibraryFileInUse &&
              kIsamNoSpace == kLibraryDiskFull && kIsamDenied == kLibraryCannotWrite &&
              kIsamIoError == kLibraryDiskFailed);

// The text of `code` in QRV_ISAM_ERRORS, for messages; "unknown error" for any other value.
// Never null.
const char* IsamErrorText(std::int16_t code);

// The engine's code for what the file layer reported: kNotFound, kExists, kLocked, kDenied and
// kNoSpace have codes of their own, any other failure is kIsamIoError.
IsamError IsamErrorFromFile(FileResult result);

}  // namespace qrv
