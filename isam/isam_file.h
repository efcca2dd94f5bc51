// Our keyed-file engine: fixed-length records in a data file with one unique index on a signed
// little-endian integer key, opened with the format's checks, walked in ascending key order
// and rewritten in place. The files' layout and invariants are in isam_format.h, the journal
// that makes rewrites crash-safe in isam_journal.h, creating and loading files in
// isam_build.h.
//
// Every open checks the headers and the whole index before anything is written. An exclusive
// open also checks every record's key bytes against its entry and every record's checksum, so
// nothing is written to a damaged file. A read-only open writes nothing: it checks each
// record's key bytes and checksum as it reads it (kIsamIndexDataDisagree, kIsamRecordDamaged
// from First or Next), so that opening and walking reads each record once.
// The data file is read through mapped windows of a fixed size, so a walk's memory does not
// grow with the file beyond the index held in memory (12 bytes a record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "isam/isam_error.h"
#include "isam/isam_format.h"
#include "isam/isam_journal.h"
#include "platform/file_layer.h"

namespace qrv {

// How IsamFile::Open takes the pair.
enum class IsamAccess {
  kReadOnly,   // for reading, shared with other readers only
  kExclusive,  // for reading and rewriting, shared with nobody
};

// One open keyed file. Not copied; Close (or destruction) releases it.
class IsamFile {
 public:
  ~IsamFile();
  IsamFile(const IsamFile&) = delete;
  IsamFile& operator=(const IsamFile&) = delete;

  // Opens BASE.dat and BASE.idx through `files` (which must outlive the file), read-only
  // (shared with readers only) or exclusive. Checks the invariants of the format against
  // `layout` (a read-only open leaves the records' own checks to the reads) and rolls back an
  // interrupted open's rewrites (isam_journal.h). kIsamOk: *file is open. kIsamBadPath: `base`
  // is empty; kIsamBadDefinition: the engine cannot key on `layout`. Any other code: nothing
  // was opened, and nothing was written unless a rollback was due.
  static IsamError Open(FileLayer& files, const std::string& base, const RecordLayout& layout,
                        IsamAccess access, std::unique_ptr<IsamFile>* file);

  // Reads the lowest-keyed record into `buffer` (record_length bytes) and makes it current.
  // kIsamNoMoreRecords when the file has none.
  IsamError First(void* buffer);

  // Reads the record after the current one in key order. kIsamNoMoreRecords after the last
  // (and again after that); kIsamNoCurrentRecord when First was never called.
  IsamError Next(void* buffer);

  // Replaces the current record by `buffer`, crash-safely (isam_journal.h). kIsamKeyChanged
  // when the key bytes differ; kIsamReadOnlyFile on a read-only open. On any error the record
  // is unchanged on disk.
  IsamError RewriteCurrent(const void* buffer);

  // Makes the open's rewrites durable and drops their journal (isam_journal.h), closes the
  // file and releases its locks. The file is closed afterwards whatever the code.
  IsamError Close();

  std::uint32_t record_count() const { return static_cast<std::uint32_t>(keys_.size()); }

 private:
  IsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout, bool read_only);

  // The open's steps, in order; each returns the first breach it finds.
  IsamError OpenChecked();
  IsamError OpenHandles(std::uint64_t* index_size);
  IsamError CheckHeaders(std::uint64_t index_size, std::uint32_t* count);
  IsamError ReadIndex(std::uint32_t count, std::vector<std::uint32_t>* position_of);
  IsamError CheckRecords(const std::vector<std::uint32_t>& position_of,
                         const std::vector<std::uint32_t>& journaled);
  IsamError Recover(const std::vector<std::uint32_t>& journaled);

  IsamError View(std::uint32_t slot, const std::uint8_t** record);
  IsamError ReadSlot(std::uint32_t slot, std::int64_t key, void* buffer);
  void ReleaseView();
  void CloseHandles();

  FileLayer& files_;
  std::string base_;
  RecordLayout layout_;
  bool read_only_;
  ScopedFile data_;
  ScopedFile index_;
  std::optional<IsamJournal> journal_;  // from the headers' check on
  std::uint32_t stamp_ = 0;
  std::uint64_t data_size_ = 0;
  std::vector<std::int64_t> keys_;    // index keys in ascending order
  std::vector<std::uint32_t> slots_;  // the record slot of each key
  std::int64_t position_ = -1;        // index position of the current record; -1 none
  bool past_end_ = false;
  bool rollback_pending_ = false;  // a failed rewrite left a journal that the next open applies
  const std::uint8_t* view_ = nullptr;  // mapped window of the data file
  std::uint64_t view_offset_ = 0;
  std::size_t view_size_ = 0;
};

}  // namespace qrv
