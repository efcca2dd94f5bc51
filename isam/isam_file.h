// Our keyed-file engine: fixed-length records in a data file with one unique index on a signed
// little-endian integer key, walked in ascending key order and rewritten in place.
//
// A keyed file with base path BASE is three files: BASE.dat (header and records), BASE.idx
// (header and the sorted index) and, only while an exclusive open has rewritten records or
// after one was cut short, BASE.jnl (the rollback journal). All integers are little-endian.
//
// BASE.dat
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMD": tells our data file from any other file
//        8     2  format version, kIsamFormatVersion; another value is our file in a layout
//                 this build cannot read, refused as kIsamWrongVersion
//       10     2  header length, 64
//       12     2  record length in bytes (>= 1)
//       14     2  0
//       16     4  record count N
//       20     4  pair stamp: the same in BASE.idx, so a data file and an index of two
//                 different files are never taken for a pair
//       24    36  0
//       60     4  CRC-32 of bytes 0..59
//       64 N*(L+4) the records, slot 0 first (bulk loading writes them in key order), each
//                 followed by 4 bytes RecordChecksum of its L bytes
//
// BASE.idx
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMI"
//        8     2  format version, kIsamFormatVersion
//       10     2  header length, 64
//       12     2  key offset in the record
//       14     2  key length: 1, 2, 4 or 8
//       16     2  key mode: 8, a signed little-endian integer
//       18     2  entry length, 12
//       20     4  entry count, equal to the data file's record count
//       24     4  record length, equal to the data file's
//       28     4  pair stamp, equal to the data file's
//       32    28  0
//       60     4  CRC-32 of bytes 0..59
//       64  N*12  entries in strictly ascending key order, each: 8 bytes the key widened to a
//                 signed 64-bit integer, 4 bytes the record's slot in BASE.dat
//
// Invariants checked by every open before anything is written (each breach has its own
// error), from the headers and the index alone: exact file lengths for the counts, slots in
// range and each used once, keys strictly ascending (sorted and unique). An exclusive open
// also checks every record's key bytes against its entry and every record's checksum, so
// nothing is written to a damaged file. A read-only open writes nothing: it checks each
// record's key bytes and checksum as it reads it (kIsamIndexDataDisagree, kIsamRecordDamaged
// from First or Next), so that opening and walking reads each record once.
// The data file is read through mapped windows of a fixed size, so a walk's memory does not
// grow with the file beyond the index held in memory (12 bytes a record).
//
// BASE.jnl (rollback journal of one exclusive open): entries of E = 32 + L bytes at offsets
// 0, E, 2E, ..., each the image one record had when the file was opened, written before that
// record is first rewritten. Room for 128 entries is added at a time, zeros until used, so
// that syncing one entry changes no file size. The complete entries are the ones before the
// first entry whose magic or CRCs fail (torn, or zeros). Each entry:
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMJ"
//        8     2  format version
//       10     2  record length L
//       12     4  slot of the record
//       16     4  pair stamp of the file
//       20     4  CRC-32 of the old image
//       24     4  CRC-32 of bytes 0..23
//       28     4  0
//       32     L  the record's image when the file was opened
//
// Crash safety. The first rewrite of a record in an open appends the record's stored image to
// the journal and syncs the journal, then writes the new image in place without syncing;
// further rewrites of that record in the same open only write in place. A rewrite to the
// stored bytes writes nothing. Close syncs the data file once, then empties the journal,
// syncs it and removes it. A kill or power loss at any moment therefore leaves one of:
// no complete entry for a record (it was not touched yet), a complete entry (the record may
// be old, new, a later image or torn: the next open rolls every complete entry back, newest
// first, so each such record gets its image from the open's start), or an empty journal (the
// data file is synced: every record is new). Rewrites never change the key bytes, so a torn
// record still agrees with the index. A rewrite whose in-place write fails puts the stored
// image back at once; if that fails too, later rewrites are refused and Close keeps the
// journal. When Close cannot sync the data file the journal stays too, so the next open finds
// every record of that open old. The next exclusive open rolls back (synced, then the journal
// is emptied and synced) before it returns; a read-only open that finds a complete entry
// takes the file exclusively for a moment to roll back, and is refused with
// kIsamRecoveryBlocked when another process has the file open. So after any crash each
// record is byte for byte its old or its new image, and running again succeeds. A new
// journal's folder entry is synced too.
//
// Bulk loading writes a complete new pair beside the old one, syncs it and renames it over
// the old pair, index first. A crash between the two renames leaves a data file and an
// index with different pair stamps, which every open refuses (kIsamNotAPair), never a
// silently mixed file; BASE.dat.new is then still there to be renamed by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace qrv {

inline constexpr std::uint16_t kIsamFormatVersion = 1;

// The one key mode the engine knows: a signed little-endian integer.
inline constexpr std::int16_t kIsamKeyModeSignedInteger = 8;

// Every code the engine returns; each is also a database-library code. 0 and 101 are the
// library's own success and "no more records".
enum IsamError : std::int16_t {
  kIsamOk = 0,                      // done
  kIsamNoMoreRecords = 101,         // first/next: no (further) record
  kIsamNotStarted = 201,            // a library call before Start or after End
  kIsamAlreadyStarted = 202,        // Start while the library is started
  kIsamBadDefinition = 203,         // the definition asks for what the engine cannot honour
  kIsamTooManyFiles = 204,          // no free file numbers left (Start's file count)
  kIsamNoSuchFile = 205,            // no open file has that number
  kIsamNotFound = 206,              // the data or index file does not exist
  kIsamOpenConflict = 207,          // another process or handle has the file in a conflicting mode
  kIsamNotOurFile = 208,            // not a keyed file of this engine (magic)
  kIsamWrongVersion = 209,          // our file, in a format version this build cannot read
  kIsamBadHeader = 210,             // a header is damaged (checksum, lengths or fields)
  kIsamRecordLengthMismatch = 211,  // the file's record length is not the definition's
  kIsamKeyMismatch = 212,           // the index's key is not the definition's
  kIsamNotAPair = 213,              // data and index file belong to different files or counts
  kIsamTruncated = 214,             // a file is shorter or longer than its header says
  kIsamIndexOutOfRange = 215,       // an index entry names a slot that is not there or is taken
  kIsamIndexUnsorted = 216,         // index keys are not in ascending order
  kIsamIndexDuplicate = 217,        // a key occurs twice in the index
  kIsamIndexDataDisagree = 218,     // a record's key bytes differ from its index entry
  kIsamNoCurrentRecord = 219,       // next or rewrite with no record read last
  kIsamKeyChanged = 220,            // a rewrite would change the key; nothing was written
  kIsamReadOnlyFile = 221,          // a rewrite on a file opened read-only
  kIsamIoError = 222,               // an operating-system call failed
  kIsamRecoveryBlocked = 223,  // an interrupted rewrite needs rolling back, but the file is in use
  kIsamBadJournal = 224,       // a complete journal that does not belong to this file
  kIsamExists = 225,           // create: a file of that name exists already
  kIsamPartialRecord = 226,    // load: the input is not a whole number of records
  kIsamDuplicateKey = 227,     // load: a key occurs twice in the input or in input and file
  kIsamRecordDamaged = 229,    // a record's bytes do not match its checksum
  kIsamBadPath = 228,          // the base path is empty or too long
};

// The checksum stored after each record in the data file; not cryptographic, it finds damage.
std::uint32_t RecordChecksum(const std::uint8_t* record, std::size_t length);

// One line on what `code` means, for messages; never null.
const char* IsamErrorText(std::int16_t code);

// What the engine needs to know of a file: its record length and its one key.
struct RecordLayout {
  std::uint16_t record_length = 0;
  std::uint16_t key_offset = 0;
  std::uint16_t key_length = 0;  // 1, 2, 4 or 8
  std::int16_t key_mode = kIsamKeyModeSignedInteger;
};

// Tells whether the engine can key on an integer of `length` bytes.
constexpr bool IsValidKeyLength(std::uint16_t length) {
  return length == 1 || length == 2 || length == 4 || length == 8;
}

// The key of `record` under `layout`, sign-extended.
std::int64_t RecordKey(const RecordLayout& layout, const std::uint8_t* record);

// One open keyed file. Not copied; Close (or destruction) releases it.
class IsamFile {
 public:
  ~IsamFile();
  IsamFile(const IsamFile&) = delete;
  IsamFile& operator=(const IsamFile&) = delete;

  // Opens BASE.dat and BASE.idx through `files` (which must outlive the file), read-only
  // (shared with readers only) or exclusive. Checks the invariants of the format against
  // `layout` (a read-only open leaves the records' own checks to the reads) and rolls back an
  // interrupted open's rewrites (see above). kIsamOk: *file is open.
  // Any other code: nothing was opened, and nothing was written unless a rollback was due.
  static IsamError Open(FileLayer& files, const std::string& base, const RecordLayout& layout,
                        bool read_only, std::unique_ptr<IsamFile>* file);

  // Reads the lowest-keyed record into `buffer` (record_length bytes) and makes it current.
  // kIsamNoMoreRecords when the file has none.
  IsamError First(void* buffer);

  // Reads the record after the current one in key order. kIsamNoMoreRecords after the last
  // (and again after that); kIsamNoCurrentRecord when First was never called.
  IsamError Next(void* buffer);

  // Replaces the current record by `buffer`, crash-safely (see above). kIsamKeyChanged when
  // the key bytes differ; kIsamReadOnlyFile on a read-only open. On any error the record is
  // unchanged on disk.
  IsamError RewriteCurrent(const void* buffer);

  // Makes the open's rewrites durable and drops their journal (see above), closes the file and
  // releases its locks. The file is closed afterwards whatever the code.
  IsamError Close();

  std::uint32_t record_count() const { return static_cast<std::uint32_t>(keys_.size()); }
  const RecordLayout& layout() const { return layout_; }
  bool read_only() const { return read_only_; }

 private:
  IsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout, bool read_only);
  IsamError OpenChecked();
  IsamError ReadJournal(const std::vector<std::uint32_t>& position_of,
                        std::vector<std::uint32_t>* journaled);
  IsamError RollBack(std::size_t entries);
  IsamError AppendJournal(std::uint32_t slot, const std::uint8_t* old);
  std::size_t JournalEntryLength() const;
  IsamError View(std::uint32_t slot, const std::uint8_t** record);
  IsamError ReadSlot(std::uint32_t slot, std::int64_t key, void* buffer);
  std::size_t Stride() const { return std::size_t{layout_.record_length} + 4; }
  void ReleaseView();
  void CloseHandles();

  FileLayer& files_;
  std::string base_;
  RecordLayout layout_;
  bool read_only_;
  FileHandle data_ = kNoFileHandle;
  FileHandle index_ = kNoFileHandle;
  FileHandle journal_ = kNoFileHandle;
  std::uint32_t stamp_ = 0;
  std::uint64_t data_size_ = 0;
  std::vector<std::int64_t> keys_;    // index keys in ascending order
  std::vector<std::uint32_t> slots_;  // the record slot of each key
  std::int64_t position_ = -1;        // index position of the current record; -1 none
  bool past_end_ = false;
  std::uint32_t journal_entries_ = 0;   // complete entries written by this open
  std::uint32_t journal_capacity_ = 0;  // entries the journal has room for
  std::vector<bool> journaled_;         // by slot: journaled in this open (empty: none yet)
  bool rollback_pending_ = false;  // a failed rewrite left a journal that the next open applies
  const std::uint8_t* view_ = nullptr;  // mapped window of the data file
  std::uint64_t view_offset_ = 0;
  std::size_t view_size_ = 0;
};

// Creates BASE.dat and BASE.idx of a new empty keyed file. kIsamExists when either exists
// (both are left alone). Nothing is left behind on failure.
IsamError CreateIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout);

// Adds `size` bytes of whole records to the keyed file BASE, all or nothing: kIsamPartialRecord
// when `size` is not a multiple of the record length, kIsamDuplicateKey when a key occurs twice
// in the input or is in the file already; then nothing is changed. The file is rewritten in key
// order into BASE.dat.new and BASE.idx.new, synced, and renamed over the old pair. Holds the
// file exclusively throughout.
IsamError LoadIsamRecords(FileLayer& files, const std::string& base, const RecordLayout& layout,
                          const std::uint8_t* records, std::size_t size);

// Opens BASE read-only and reads every record in key order, so that every check is made.
// kIsamOk when sound; *record_count gets the count (may be null).
IsamError VerifyIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t* record_count);

}  // namespace qrv
