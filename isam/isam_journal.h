// The rollback journal BASE.jnl of a keyed file (its entries are laid out in isam_format.h):
// reading what an interrupted open left, rolling it back, and appending the old image of each
// record an exclusive open rewrites.
//
// Crash safety. A kill or power loss may lose any write that was not synced, and keep any
// subset of those, in any order. The argument below relies on this durability order and on
// no other; each rule is one predicate of isam/isam_durability_test.cpp, checked over the
// calls that engine operations make to their file layer, also when any one of those fails (a
// sync that fails counts for nothing):
//
//   1. Journal before record. When a rewrite writes a record in place, the journal holds a
//      complete entry for that slot, synced since it was written.
//   2. One entry at a time. Each journal entry is synced before a later one is written, so
//      the complete entries are a prefix of the journal.
//   3. Data before emptying. When the journal is emptied (cut, made anew or removed), every
//      write of the data file has been synced: in Close, and in the rollback after its writes
//      of the old images. When that sync fails, the journal stays.
//   4. Emptying synced. A journal emptied after the data file was written while it was open
//      (by Close, or by the rollback) is synced before its handle is closed, so before Close
//      removes it.
//   5. Journal found. The folder entry of a journal the engine creates is synced
//      (SyncFolderOf) before the next write of the data file.
//   6. New pairs synced (isam_build.h). Every file that a create or a load writes anew is
//      synced after its last write, before the first rename of the load (BASE-new.idx and
//      BASE-new.dat over the old pair) and before the operation returns success.
//   7. New pairs found (isam_build.h). Every file that a create makes, or a load renames, into
//      place has its folder entry synced (SyncFolderOf) before the operation returns success.
//   8. A load's pair found first (isam_build.h). Every file that a load writes anew has its
//      folder entry synced after it was made and before the first rename of the load, so
//      that a rename kept by a power loss never leaves the new pair's other file lost.
//
// So: the first rewrite of a record in an open journals it (1, 5), then writes the new image
// in place without syncing; a rewrite to the stored bytes writes nothing. A kill or power loss
// at any moment leaves one of: no complete entry for a record (it was not touched yet), a
// complete entry (the record may be old, new, a later image or torn: the next open rolls every
// complete entry back, newest first, so each such record gets its image from the open's
// start; 2 makes every such entry one that the rollback reads), or an empty journal (by 3,
// every record is new). Rewrites never change the key bytes, so a torn record still agrees
// with the index. A rewrite whose in-place write fails puts the stored image back at once; if
// that fails too, later rewrites are refused and Close keeps the journal. When Close cannot
// sync the data file the journal stays too, so the next open finds every record of that open
// old. The next exclusive open rolls back (3, 4) before it returns; a read-only open that
// finds a complete entry takes the file exclusively for a moment to roll back, and is refused
// with kIsamRecoveryBlocked when another process has the file open. So after any crash each
// record is byte for byte its old or its new image, and running again succeeds. An open that
// finds only an incomplete first entry empties the journal without a sync: no record was
// written after it, and an entry that comes back is still incomplete.
//
// Room for 128 entries is added to the journal at a time, so that syncing one entry changes
// no file size: the first incomplete entry (torn, or preallocated zeros) ends the journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "isam/isam_error.h"
#include "isam/isam_format.h"
#include "platform/file_layer.h"

namespace qrv {

// What IsamJournal::Close does with the journal.
enum class JournalEnd {
  kKeep,  // it stays for the next open, which rolls back: a record may need its old image
  kDrop,  // the rewrites are made durable, then it is emptied and removed
};

// The journal of one open of a keyed file. Holds the journal's handle while an exclusive open
// uses it; not copied.
class IsamJournal {
 public:
  // The journal of the keyed file with base path `base` under `layout`, whose headers carry
  // `stamp` and `record_count`. `files` must outlive it. Opens nothing yet.
  IsamJournal(FileLayer& files, const std::string& base, const RecordLayout& layout,
              std::uint32_t stamp, std::uint32_t record_count);
  IsamJournal(const IsamJournal&) = delete;
  IsamJournal& operator=(const IsamJournal&) = delete;

  // Reads the complete entries an interrupted open left and checks that each belongs to this
  // file: its record length and stamp, a slot of the file, and an image with the key that
  // keys[position_of[slot]] gives that slot. kIsamOk: *slots has each entry's slot in journal
  // order (none when there is no journal, it is empty or has no complete entry).
  // kIsamBadJournal, kIsamIoError, or the open's code: *slots is empty. A read-only open
  // (shared with readers) closes the journal again; an exclusive one keeps it open for
  // RollBack and Append, even on failure (CloseHandle closes it).
  IsamError Read(bool read_only, const std::vector<std::int64_t>& keys,
                 const std::vector<std::uint32_t>& position_of, std::vector<std::uint32_t>* slots);

  // Writes the images of the first `entries` complete entries back into the data file `data`,
  // newest first, so that a record named twice ends with its oldest image; syncs the data
  // file, then empties and syncs the journal. Only after Read of an exclusive open.
  // kIsamOk or kIsamIoError (a crash or failure part way leaves the journal for another try).
  IsamError RollBack(FileHandle data, std::size_t entries);

  // Empties a journal that Read kept open and found without a complete entry: its incomplete
  // first entry was written before the data file was touched. kIsamOk or kIsamIoError.
  IsamError DropIncomplete();

  // True when this open has journaled the record in `slot`.
  bool Holds(std::uint32_t slot) const { return !journaled_.empty() && journaled_[slot]; }

  // Journals the image `old` (the record's stored bytes) of the record in `slot`, synced
  // before it returns kIsamOk; the first entry of an open makes the journal and syncs its
  // folder entry. kIsamIoError: the entry is incomplete or unused, and the next one takes its
  // place.
  IsamError Append(std::uint32_t slot, const std::uint8_t* old);

  // Ends the journal of this open. With kKeep (a record may still need its old image) the
  // journal is closed and stays for the next open. With kDrop, when this open wrote entries,
  // the data file `data` is synced first, so that the rewrites' new images are durable, and
  // only then is the journal emptied and synced; then it is closed and removed. When that
  // sync of the data file fails, the journal stays. kIsamOk or kIsamIoError; closed
  // afterwards whatever the code.
  IsamError Close(FileHandle data, JournalEnd end);

  // Closes the journal's handle, if open, and leaves the journal as it is.
  void CloseHandle();

 private:
  FileLayer& files_;
  std::string path_;
  RecordLayout layout_;
  std::uint32_t stamp_;
  std::uint32_t record_count_;
  ScopedFile handle_;            // open while an exclusive open uses the journal
  std::uint32_t entries_ = 0;    // complete entries written by this open
  std::uint32_t capacity_ = 0;   // entries the journal has room for
  std::vector<bool> journaled_;  // by slot: journaled in this open (empty: none yet)
};

}  // namespace qrv
