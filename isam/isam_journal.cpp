// The rollback journal: reading and checking an interrupted open's entries, rolling them
// back, appending one entry per rewritten record, and ending the journal at close.
#include "isam/isam_journal.h"

#include <cstring>

#include "base/little_endian.h"

namespace qrv {

using isam_format::DecodeJournalEntry;
using isam_format::EncodeJournalEntry;
using isam_format::JournalEntryHeader;
using isam_format::JournalEntryImage;
using isam_format::JournalEntryLength;
using isam_format::JournalPath;
using isam_format::RecordOffset;
using isam_format::RecordStride;

namespace {

// Room for this many journal entries is added to the journal at a time.
constexpr std::uint32_t kJournalGrowth = 128;

}  // namespace

IsamJournal::IsamJournal(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t stamp, std::uint32_t record_count)
    : files_(files),
      path_(JournalPath(base)),
      layout_(layout),
      stamp_(stamp),
      record_count_(record_count),
      handle_(files) {}

IsamError IsamJournal::Read(bool read_only, const std::vector<std::int64_t>& keys,
                            const std::vector<std::uint32_t>& position_of,
                            std::vector<std::uint32_t>* slots) {
  slots->clear();
  std::uint64_t journal_size = 0;
  const FileResult probe = files_.Probe(path_.c_str(), &journal_size);
  if (probe == FileResult::kNotFound || (probe == FileResult::kOk && journal_size == 0)) {
    return kIsamOk;
  }
  if (probe != FileResult::kOk) return kIsamIoError;
  const FileAccess access = read_only ? FileAccess::kReadShared : FileAccess::kReadWriteExclusive;
  // An exclusive open keeps the journal open: the rollback and later rewrites use it.
  ScopedFile shared(files_);
  ScopedFile& journal = read_only ? shared : handle_;
  IsamError error = IsamErrorFromFile(journal.Open(path_.c_str(), access));
  if (error != kIsamOk) return error;

  const std::size_t length = JournalEntryLength(layout_);
  const std::uint64_t whole_entries = journal_size / length;
  std::vector<std::uint8_t> entry(length);
  for (std::uint64_t i = 0; i < whole_entries; ++i) {
    if (files_.ReadAt(journal.get(), i * length, entry.data(), length) != FileResult::kOk) {
      error = kIsamIoError;
      break;
    }
    const JournalEntryHeader header = DecodeJournalEntry(entry.data(), layout_);
    if (!header.complete) break;
    if (header.record_length != layout_.record_length || header.stamp != stamp_ ||
        header.slot >= position_of.size() ||
        RecordKey(layout_, JournalEntryImage(entry.data())) != keys[position_of[header.slot]]) {
      error = kIsamBadJournal;
      break;
    }
    slots->push_back(header.slot);
  }
  // Only read: its close changes nothing.
  if (read_only) journal.Reset();
  if (error != kIsamOk) slots->clear();
  return error;
}

IsamError IsamJournal::RollBack(FileHandle data, std::size_t entries) {
  const std::size_t length = JournalEntryLength(layout_);
  std::vector<std::uint8_t> entry(length);
  std::vector<std::uint8_t> old(RecordStride(layout_));
  for (std::size_t i = entries; i-- > 0;) {
    if (files_.ReadAt(handle_.get(), i * length, entry.data(), length) != FileResult::kOk) {
      return kIsamIoError;
    }
    std::memcpy(old.data(), JournalEntryImage(entry.data()), layout_.record_length);
    EncodeU32(&old[layout_.record_length], RecordChecksum(old.data(), layout_.record_length));
    const std::uint32_t slot = DecodeJournalEntry(entry.data(), layout_).slot;
    if (files_.WriteAt(data, RecordOffset(layout_, slot), old.data(), old.size()) !=
        FileResult::kOk) {
      return kIsamIoError;
    }
  }
  // The old images are durable before the journal is emptied; a crash in between rolls back
  // the same images again.
  if (files_.Sync(data) != FileResult::kOk ||
      files_.Truncate(handle_.get(), 0) != FileResult::kOk ||
      files_.Sync(handle_.get()) != FileResult::kOk) {
    return kIsamIoError;
  }
  return kIsamOk;
}

IsamError IsamJournal::DropIncomplete() {
  if (handle_.is_open() && files_.Truncate(handle_.get(), 0) != FileResult::kOk) {
    return kIsamIoError;
  }
  return kIsamOk;
}

IsamError IsamJournal::Append(std::uint32_t slot, const std::uint8_t* old) {
  const std::size_t entry_length = JournalEntryLength(layout_);
  // The first entry of an open makes the journal; its folder entry is made durable too, or a
  // power loss could lose the journal of a torn record.
  if (!handle_.is_open()) {
    const FileResult made = handle_.CreateOrTruncate(path_.c_str());
    if (made != FileResult::kOk) return IsamErrorFromFile(made);
    if (files_.SyncFolderOf(path_.c_str()) != FileResult::kOk) return kIsamIoError;
  }
  // Entries go into preallocated room, so that syncing one changes no file size; when the
  // room is used up, the entry is written together with zeros for the next ones.
  const bool grow = entries_ == capacity_;
  std::vector<std::uint8_t> bytes(entry_length * (grow ? kJournalGrowth : 1), 0);
  EncodeJournalEntry(bytes.data(), layout_, slot, stamp_, old);
  const FileResult written = files_.WriteAt(handle_.get(), std::uint64_t{entries_} * entry_length,
                                            bytes.data(), bytes.size());
  if (written != FileResult::kOk) return IsamErrorFromFile(written);
  if (grow) capacity_ += kJournalGrowth;
  const FileResult synced = files_.Sync(handle_.get());
  if (synced != FileResult::kOk) return IsamErrorFromFile(synced);
  ++entries_;
  if (journaled_.empty()) journaled_.assign(record_count_, false);
  journaled_[slot] = true;
  return kIsamOk;
}

IsamError IsamJournal::Close(FileHandle data, JournalEnd end) {
  if (!handle_.is_open()) return kIsamOk;
  IsamError error = kIsamOk;
  bool drop = end == JournalEnd::kDrop;
  if (drop && entries_ > 0) {
    if (files_.Sync(data) != FileResult::kOk) {
      drop = false;
      error = kIsamIoError;
    } else if (files_.Truncate(handle_.get(), 0) != FileResult::kOk ||
               files_.Sync(handle_.get()) != FileResult::kOk) {
      error = kIsamIoError;  // the data is durable: the journal can go all the same
    }
  }
  if (handle_.Close() != FileResult::kOk) error = kIsamIoError;
  if (drop) {
    const FileResult removed = files_.Remove(path_.c_str());
    if (removed != FileResult::kOk && removed != FileResult::kNotFound) error = kIsamIoError;
  }
  entries_ = capacity_ = 0;
  journaled_.clear();
  return error;
}

void IsamJournal::CloseHandle() {
  // The journal stays as it is for the next open, whatever the close says.
  handle_.Reset();
}

}  // namespace qrv
